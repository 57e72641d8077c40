/*
 * Gives a window its print, PDF and CSV actions and supplies them with what the window shows. A
 * ReportContent holds callbacks for the document, the tables, the file name and the school's path;
 * they run when an action is triggered, so the output follows the current selection. Each action
 * builds its content first, then asks for a printer or a path, and sends files through save(). The
 * two attach functions fill such a content from an employee's history or from a register's day,
 * and the register also gets an action that opens the period report.
 */
#include "reports/report_actions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

#include "data/text_rules.h"
#include "reports/day_list.h"
#include "reports/employee_history.h"
#include "reports/period_report_window.h"
#include "reports/report_documents.h"
#include "reports/report_file.h"
#include "reports/report_target.h"
#include "reports/school_roster.h"
#include "widgets/message_box.h"

namespace reports {

namespace {

// The length is passed along, so a zero byte inside the text does not end it early.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The window owns the action. Adding it to the window as well is what makes the shortcut work and
// puts it in the context menu.
QAction* makeAction(QWidget* window, const char* caption, const QKeySequence& keys, const QString& name) {
  auto* action = new QAction(QString::fromUtf8(caption), window);
  action->setObjectName(name);
  action->setShortcut(keys);
  // The shortcut works wherever the focus is inside the window, lists and boxes included.
  action->setShortcutContext(Qt::WindowShortcut);
  window->addAction(action);
  return action;
}

}  // namespace

// The window is the parent, so this object lives as long as the window and callers need not delete
// what they get back.
ReportActions::ReportActions(QWidget* window, ReportContent content)
    : QObject(window), window_(window), content_(std::move(content)) {
  print_ = makeAction(window, kPrintCaption, QKeySequence::Print, QStringLiteral("PrintReport"));
  pdf_ = makeAction(window, kPdfCaption, QKeySequence(Qt::CTRL | Qt::Key_S), QStringLiteral("SaveReportPdf"));
  csv_ = makeAction(window, kCsvCaption, QKeySequence(Qt::CTRL | Qt::Key_E), QStringLiteral("ExportReportCsv"));
  // The context menu is the window's own list of actions, so one added later, such as the period
  // report's, shows up there without more work.
  window->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(print_, &QAction::triggered, this, &ReportActions::print);
  connect(pdf_, &QAction::triggered, this, &ReportActions::savePdf);
  connect(csv_, &QAction::triggered, this, &ReportActions::exportCsv);
  // Every control of the window, those made later included, passes through the application.
  qApp->installEventFilter(this);
  // An empty path means the user dismissed the dialog, and the callers then stop without a
  // message.
  chooseFile_ = [this](const QString& suggested, const QString& filter) {
    return QFileDialog::getSaveFileName(window_, window_->windowTitle(), suggested, filter);
  };
  // The dialog writes the user's choices into the caller's printer, which is why it comes by
  // reference; false means cancelled.
  choosePrinter_ = [this](QPrinter& printer) {
    QPrintDialog dialog(&printer, window_);
    return dialog.exec() == QDialog::Accepted;
  };
  report_ = [this](const QString& text) {
    widgets::MessageBox::show({QMessageBox::Critical, window_->windowTitle(), text, QStringLiteral("ReportProblem"),
                               window_, window_->layoutDirection()});
  };
}

// The callback is optional. Calling an unset one would throw, so its absence is turned into an
// empty path.
std::string ReportActions::schoolPath() const { return content_.schoolPath ? content_.schoolPath() : std::string(); }

// Shows the refusal itself, so a caller has only to stop on false. It is asked before pdf() runs,
// which saves painting every page for a path that will be refused.
bool ReportActions::mayWrite(const QString& path) {
  auto why = databaseTargetReason(path.toStdString(), schoolPath());
  if (!why) return true;
  report_(ReportFileProblem{true, *why}.message(path));
  return false;
}

void ReportActions::save(const QString& path, const QByteArray& bytes) {
  // PrintedReport::pdf() returns no bytes when painting failed; stopping here keeps an existing
  // file from being replaced by an empty one.
  if (bytes.isEmpty()) return report_(QStringLiteral("تعذر إعداد صفحات التقرير"));
  if (auto problem = saveReportFile(path.toStdString(), bytes, schoolPath())) report_(problem->message(path));
}

// Qt offers a key to the focused control as a ShortcutOverride before it looks for shortcuts, and
// a control that accepts it keeps the key. Returning true for the three shortcuts stops that
// offer, so Ctrl+E typed in a text box still exports; all other events pass through.
bool ReportActions::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // The filter sees the events of the whole application, so widgets outside this window must be
  // let through. isAncestorOf() is also false for a dialog opened over the window, as that is a
  // window of its own.
  if (widget == nullptr || (widget != window_ && !window_->isAncestorOf(widget))) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const QKeySequence pressed(key->keyCombination());
  for (const QAction* action : {print_, pdf_, csv_}) {
    if (action->shortcut() == pressed) {
      // Not taken by the control: the window's shortcut runs instead.
      event->ignore();
      return true;
    }
  }
  return false;
}

void ReportActions::print() {
  QString problem;
  // Built before the dialog opens, so a report that cannot be made is told at once and not after
  // the user has picked a printer.
  std::optional<PrintedReport> doc = content_.document(problem);
  if (!doc) return report_(problem);
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  // Full page makes the printer's width that of the whole paper, which PrintedReport::paint()
  // needs for its scale; the report draws its own margins.
  printer.setFullPage(true);
  printer.setDocName(content_.fileName());
  if (!choosePrinter_(printer)) return;
  // "Print to file" names a file: it is a report file like a saved PDF, so it is written the same
  // way (a printer would write straight into it, over whatever was there, half a file on failure).
  if (const QString file = printer.outputFileName(); !file.isEmpty()) {
    if (mayWrite(file)) save(file, doc->pdf());
    return;
  }
  if (!doc->paint(printer)) report_(QStringLiteral("تعذرت الطباعة على %1").arg(printer.printerName()));
}

// The document is fixed before the file dialog opens, so the saved pages are those of the moment
// the action was chosen.
void ReportActions::savePdf() {
  QString problem;
  std::optional<PrintedReport> doc = content_.document(problem);
  if (!doc) return report_(problem);
  QString path = chooseFile_(QDir::home().filePath(content_.fileName() + QStringLiteral(".pdf")),
                             QStringLiteral("PDF (*.pdf)"));
  if (path.isEmpty() || !mayWrite(path)) return;
  save(path, doc->pdf());
}

// Takes the same content as tables instead of pages, so no page is laid out for it.
void ReportActions::exportCsv() {
  QString problem;
  std::optional<std::vector<CsvTable>> tables = content_.tables(problem);
  if (!tables) return report_(problem);
  QString path = chooseFile_(QDir::home().filePath(content_.fileName() + QStringLiteral(".csv")),
                             QStringLiteral("CSV (*.csv)"));
  if (path.isEmpty()) return;
  save(path, QByteArray::fromStdString(csvText(*tables)));
}

// The callbacks keep a reference to the stores, which must outlive the window, but their own copy
// of the path. The returned object belongs to the window.
ReportActions* attachHistoryReports(QWidget* historyWindow, data::RegisterKind kind,
                                    const std::vector<std::string>& rosterNames,
                                    const std::vector<std::string>& rosterNumbers, data::StoreOpener& stores,
                                    const std::string& schoolPath) {
  // Shared by the callbacks that look up numbers and build records, and kept alive by them after
  // this function returns.
  auto history = std::make_shared<EmployeeHistory>(kind, rosterNames, rosterNumbers);
  // The record of the employee selected now, read afresh so the paper shows what the file holds.
  struct Record {
    // The open store travels with the record, because the document needs it once more for the
    // school's heading.
    std::string name, number;
    HistoryGrid grid;
    std::shared_ptr<data::Store> store;
  };
  // Each failure fills `problem` before returning nothing, so the action has a text to show. The
  // database is opened anew at each call.
  auto current = [historyWindow, history, &stores, schoolPath](QString& problem) -> std::optional<Record> {
    auto* list = historyWindow->findChild<QListWidget*>(QStringLiteral("List1"));
    if (list == nullptr || list->currentItem() == nullptr) {
      problem = QStringLiteral("لم يُختر موظف.");
      return std::nullopt;
    }
    // The entry's own place in the roster, as the window shows it: of two employees with one full
    // name, the one selected, never the first of them.
    Record record;
    record.name = list->currentItem()->text().toStdString();
    // The position in the roster is kept in the entry's user data; the number and the grid are
    // both looked up by it, so they belong to the same employee.
    const size_t position = static_cast<size_t>(list->currentItem()->data(Qt::UserRole).toULongLong());
    auto number = history->employeeNumberAt(position);
    auto opened = stores.open(schoolPath);
    if (!number || !opened) {
      problem = QStringLiteral("تعذر فتح قاعدة بيانات المدرسة:\n%1\n%2")
                    .arg(qs(schoolPath), opened ? QString() : qs(opened.status().message()));
      return std::nullopt;
    }
    record.number = *number;
    record.store = *opened;
    record.grid = history->buildOf(record.store.get(), position);
    // A status that is not ok refuses the whole record, so a grid with something left out never
    // reaches paper or CSV.
    if (!record.grid.skipped.isOk()) {
      problem = qs(record.grid.skipped.message());
      return std::nullopt;
    }
    return record;
  };

  ReportContent content;
  // The record comes first: the heading is read through the store it opened, and without a record
  // there is nothing to head.
  content.document = [current, kind, &stores, schoolPath](QString& problem) -> std::optional<PrintedReport> {
    auto record = current(problem);
    if (!record) return std::nullopt;
    const data::SchoolFiles files = data::SchoolFiles::beside(schoolPath);
    PrintHeading heading = printHeadingNow(schoolHeading(stores, files, schoolPath, *record->store));
    return employeeRecordDocument(heading, kind, record->name, record->number, record->grid);
  };
  content.tables = [current, kind](QString& problem) -> std::optional<std::vector<CsvTable>> {
    auto record = current(problem);
    if (!record) return std::nullopt;
    return std::vector<CsvTable>{employeeRecordTable(kind, record->name, record->number, record->grid)};
  };
  content.schoolPath = [schoolPath] { return schoolPath; };
  // The employee number in the name keeps two namesakes' records from overwriting each other.
  content.fileName = [historyWindow, kind, history] {
    auto* list = historyWindow->findChild<QListWidget*>(QStringLiteral("List1"));
    QListWidgetItem* item = list ? list->currentItem() : nullptr;
    // Runs of spaces in the name are folded into one. With nobody selected, the file name is just
    // the words for the kind of record.
    QString name = item ? item->text().simplified() : QString();
    if (item) {
      if (auto number = history->employeeNumberAt(static_cast<size_t>(item->data(Qt::UserRole).toULongLong())))
        name += QStringLiteral(" ") + qs(*number);
    }
    return (kind == data::RegisterKind::Lateness ? QStringLiteral("سجل تأخر ") : QStringLiteral("سجل غياب ")) + name;
  };
  return new ReportActions(historyWindow, std::move(content));
}

// `onScreen` is asked again at each use, so the actions follow the school, date and kind the
// register shows then, not those at the time of attaching. The stores are held by reference and
// must outlive the window.
ReportActions* attachRegisterReports(QWidget* registerWindow, data::RegisterDaySource onScreen,
                                     data::StoreOpener& stores) {
  auto dateOnScreen = [onScreen] { return onScreen().date; };
  struct Day {
    DayList list;
    std::shared_ptr<data::Store> store;
  };
  auto currentDay = [onScreen, &stores](QString& problem) -> std::optional<Day> {
    // A copy of the day, so the path taken from it by reference stays valid to the end of the
    // call.
    const data::RegisterDay shown = onScreen();
    const std::string& path = shown.schoolPath;
    // With no school chosen there is nothing to open, so an error takes the place of the store and
    // goes through the same message as a failed opening.
    auto opened = path.empty() ? mdb::Result<std::shared_ptr<data::Store>>(
                                     mdb::Status::error(mdb::ErrorCode::NotFound, "لم تُختر مدرسة"))
                               : stores.open(path);
    if (!opened) {
      problem = QStringLiteral("تعذر فتح قاعدة بيانات المدرسة:\n%1\n%2").arg(qs(path), qs(opened.status().message()));
      return std::nullopt;
    }
    auto list = buildDayList(**opened, shown.kind, shown.date);
    if (!list) {
      problem = qs(list.status().message());
      return std::nullopt;
    }
    // The store is handed on with the list, so the document's heading is read from the same opened
    // database.
    return Day{std::move(*list), *opened};
  };

  ReportContent content;
  content.document = [onScreen, currentDay, &stores](QString& problem) -> std::optional<PrintedReport> {
    auto day = currentDay(problem);
    if (!day) return std::nullopt;
    const std::string path = onScreen().schoolPath;
    const data::SchoolFiles files = data::SchoolFiles::beside(path);
    return dayListDocument(printHeadingNow(schoolHeading(stores, files, path, *day->store)), day->list);
  };
  content.tables = [currentDay](QString& problem) -> std::optional<std::vector<CsvTable>> {
    auto day = currentDay(problem);
    if (!day) return std::nullopt;
    return std::vector<CsvTable>{dayListCsvTable(day->list)};
  };
  content.schoolPath = [onScreen] { return onScreen().schoolPath; };
  content.fileName = [onScreen] {
    const data::RegisterDay shown = onScreen();
    const data::HijriDate& d = shown.date;
    QString kind = shown.kind == data::RegisterKind::Lateness ? QStringLiteral("المتأخرون ")
                                                              : QStringLiteral("الغياب ");
    // The parts are not padded: day 5 of month 3 in 1447 ends the name with "1447-3-5". Hyphens
    // are used since a slash would be read as a folder.
    return kind + QStringLiteral("%1-%2-%3").arg(d.year).arg(d.month).arg(d.day);
  };
  auto* actions = new ReportActions(registerWindow, std::move(content));

  auto* period = new QAction(QString::fromUtf8(kPeriodCaption), registerWindow);
  period->setObjectName(QStringLiteral("OpenPeriodReport"));
  registerWindow->addAction(period);
  // The register is the connection's context, so the callback cannot run after that window is
  // gone. The school is read at the click.
  QObject::connect(period, &QAction::triggered, registerWindow, [onScreen, &stores] {
    // Made without a parent, so it is a window of its own that can stay open after the register
    // closes; the stores must outlive it too.
    auto* window = new PeriodReportWindow(stores, onScreen().schoolPath);
    // Nothing else keeps the pointer, so closing the window has to free it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
  });
  return actions;
}

}  // namespace reports
