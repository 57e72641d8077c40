// The report actions on the history windows and the registers (context menu, shortcuts, files
// written), and the period report window whose dates drive its preview.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "../tools/csv_reader.h"
#include "data/active_school.h"
#include "data/school_tables.h"
#include "history_school.h"
#include "pdf_text.h"
#include "registers/register_window.h"
#include "report_files.h"
#include "reports/history_window.h"
#include "reports/period_report_window.h"
#include "reports/report_actions.h"

namespace reports {
namespace {

namespace fs = std::filesystem;
using data::RegisterKind;

const std::string kFolder = "/virtual/drive_c/ziro95";
mdb::Value n(int v) { return int16_t(v); }
QString qs(const std::string& s) { return QString::fromUtf8(s.c_str()); }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// 2026-12-16 noon UTC: 7 Rajab 1448.
data::Clock fixedClock() {
  return [] { return std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + std::chrono::hours(12); };
}

struct Program {
  data::MemoryStoreOpener stores;
  data::ActiveSchool active;
  std::shared_ptr<data::MemoryStore> school;
  fs::path temp;
  std::string schoolPath = kFolder + "/m7AREF.mdb";

  // `schoolOnDisk`: the school's data sits at a real file of the test's folder, school.dat, so a
  // test can see that file left as it was.
  explicit Program(bool schoolOnDisk = false) {
    char pattern[] = "/tmp/report-windows-XXXXXX";
    temp = mkdtemp(pattern);
    if (schoolOnDisk) {
      schoolPath = (temp / "school.dat").string();
      reports_test::writeBytes(schoolPath, "the school's own file");
    }
    auto registry = stores.create(kFolder + "/REP3.mdb");
    data::tables::addRegistryTables(*registry);
    EXPECT_TRUE(registry->append("MAR1", {{"mar1", std::string("مدرسة النور")}, {"code", std::string("7")}}).isOk());
    school = reports_test::makeSchool(schoolPath);
    stores.put(school);
    EXPECT_TRUE(school->append("sch_start1", {{"aamderasi", std::string("1448")}}).isOk());
    for (const auto& e : std::vector<std::vector<std::string>>{{"701", "يوسف", "الزهراني"}, {"702", "بدر", "الحربي"}}) {
      EXPECT_TRUE(school->append("em_empolyee", {{"numberh", e[0]}, {"name1", e[1]}, {"name2", e[2]}}).isOk());
    }
    // Bader late twice this month (one of them today), absent once with excuse today;
    // Yusuf late last month.
    reports_test::addLateness(*school, {"702", 1, {n(1448), n(7), n(7)}, n(1), reports_test::durationOf(65), "زحام"});
    reports_test::addLateness(*school, {"702", 2, {n(1448), n(7), n(2)}, n(2), reports_test::durationOf(10), ""});
    reports_test::addLateness(*school, {"701", 1, {n(1448), n(6), n(3)}, n(1), reports_test::durationOf(5), ""});
    reports_test::addAbsence(*school, {"702", 1, {n(1448), n(7), n(7)}, n(1), "مرض"});
  }
  ~Program() { fs::remove_all(temp); }

  registers::RegisterWindowContext context() {
    registers::RegisterWindowContext c;
    c.stores = &stores;
    c.activeSchool = &active;
    c.folder = kFolder;
    c.clock = fixedClock();
    c.endProgram = [] {};
    c.addReportActions = [this](QWidget* w, data::RegisterDaySource onScreen) {
      attachRegisterReports(w, std::move(onScreen), stores);
    };
    return c;
  }

  // Saves go to the test's folder instead of asking a person.
  void chooseFilesIn(ReportActions* actions, const std::string& name) {
    actions->setFileChooser([this, name](const QString&, const QString& filter) {
      return qs((temp / (name + (filter.contains("pdf") ? ".pdf" : ".csv"))).string());
    });
    actions->setProblemReporter([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
  }
};

// Every window offers the three actions in its context menu and on its shortcuts.
void expectTheThreeActions(QWidget* window, ReportActions* actions) {
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(window->contextMenuPolicy(), Qt::ActionsContextMenu);
  struct Expected {
    QAction* action;
    const char* caption;
    QKeySequence keys;
  };
  for (const Expected& e : {Expected{actions->printAction(), kPrintCaption, QKeySequence(QStringLiteral("Ctrl+P"))},
                            Expected{actions->pdfAction(), kPdfCaption, QKeySequence(QStringLiteral("Ctrl+S"))},
                            Expected{actions->csvAction(), kCsvCaption, QKeySequence(QStringLiteral("Ctrl+E"))}}) {
    EXPECT_EQ(e.action->text(), QString::fromUtf8(e.caption));
    EXPECT_EQ(e.action->shortcut(), e.keys) << e.caption;
    EXPECT_TRUE(window->actions().contains(e.action)) << e.caption << " is in the context menu";
  }
}

std::vector<mdbtooltest::CsvRow> csvRows(const std::string& path) {
  std::string text = readFile(path);
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  return mdbtooltest::parseCsv(text.size() >= 3 ? text.substr(3) : text);
}

TEST(HistoryReports, ActionsOnBothWindowsWriteTheSelectedEmployeesRecord) {
  struct Case {
    RegisterKind kind;
    size_t rows;
    std::string total;  // the last CSV line's value
  };
  for (const Case& c : {Case{RegisterKind::Lateness, 2, "1:15"}, Case{RegisterKind::Absence, 1, "1"}}) {
    SCOPED_TRACE(c.total);
    Program program;
    const std::vector<std::string> names = {"يوسف الزهراني  ", "بدر الحربي  "};
    HistoryWindow window(c.kind, names, {"701", "702"});
    window.setProblemReporter([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    window.load(program.stores, kFolder + "/m7AREF.mdb");
    ReportActions* actions = attachHistoryReports(&window, c.kind, names, {"701", "702"}, program.stores,
                                                  kFolder + "/m7AREF.mdb");
    expectTheThreeActions(&window, actions);
    program.chooseFilesIn(actions, "record");

    auto* list = window.findChild<QListWidget*>("List1");
    ASSERT_NE(list, nullptr);
    // The Arabic order puts Bader first.
    ASSERT_EQ(list->item(0)->text(), qs("بدر الحربي  "));
    list->setCurrentRow(0);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(list, Qt::Key_E, Qt::ControlModifier);
    auto rows = csvRows((program.temp / "record.csv").string());
    ASSERT_GE(rows.size(), 1 + c.rows);
    for (size_t r = 1; r <= c.rows; ++r) EXPECT_EQ(rows[r][0].text, "702");
    EXPECT_EQ(rows.back().back().text, c.total);

    QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier);
    const std::string pdf = (program.temp / "record.pdf").string();
    ASSERT_TRUE(fs::exists(pdf));
    if (std::string(reports_test::pdftotextProgram()).empty()) continue;
    EXPECT_EQ(reports_test::pdfPages(pdf), 1);
    std::string text = reports_test::pdfText(pdf);
    EXPECT_NE(text.find("بدر الحربي"), std::string::npos);
    EXPECT_NE(text.find("مدرسة النور"), std::string::npos) << "the school's name from the registry";
    EXPECT_EQ(text.find("يوسف"), std::string::npos) << "only the selected employee";
  }
}

// Two employees with one full name: the record printed, saved and exported is the one selected,
// with his own number and rows, and the suggested file names differ by that number.
TEST(HistoryReports, TheSecondOfTwoNamesakesGetsHisOwnRecord) {
  for (RegisterKind kind : {RegisterKind::Lateness, RegisterKind::Absence}) {
    Program program;
    const std::vector<std::string> names = {"بدر الحربي  ", "بدر الحربي  "};
    HistoryWindow window(kind, names, {"701", "702"});
    window.setProblemReporter([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    window.load(program.stores, kFolder + "/m7AREF.mdb");
    ReportActions* actions =
        attachHistoryReports(&window, kind, names, {"701", "702"}, program.stores, kFolder + "/m7AREF.mdb");
    auto* list = window.findChild<QListWidget*>("List1");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    for (int row = 0; row < 2; ++row) {
      list->setCurrentRow(row);
      const size_t position = static_cast<size_t>(list->item(row)->data(Qt::UserRole).toULongLong());
      const std::string number = position == 0 ? "701" : "702";
      SCOPED_TRACE(number);
      QString suggested;
      actions->setFileChooser([&](const QString& proposal, const QString& filter) {
        suggested = proposal;
        return qs((program.temp / ("record-" + number + (filter.contains("pdf") ? ".pdf" : ".csv"))).string());
      });
      actions->setProblemReporter([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
      actions->exportCsv();
      EXPECT_TRUE(suggested.contains(qs(number))) << suggested.toStdString();
      auto rows = csvRows((program.temp / ("record-" + number + ".csv")).string());
      // 701 has one lateness and no absence; 702 two latenesses and one absence.
      const size_t expected = kind == RegisterKind::Lateness ? (number == "701" ? 1 : 2) : (number == "701" ? 0 : 1);
      size_t found = 0;
      for (const auto& r : rows)
        if (!r.empty() && (r[0].text == "701" || r[0].text == "702")) {
          EXPECT_EQ(r[0].text, number);
          ++found;
        }
      EXPECT_EQ(found, expected);
      actions->savePdf();
      const std::string pdf = (program.temp / ("record-" + number + ".pdf")).string();
      ASSERT_TRUE(fs::exists(pdf));
      if (std::string(reports_test::pdftotextProgram()).empty()) continue;
      EXPECT_NE(reports_test::pdfText(pdf).find(number), std::string::npos) << "the heading names his number";
    }
  }
}

TEST(RegisterReports, BothRegistersPrintTheDayOnScreenAndOpenThePeriodReport) {
  struct Case {
    RegisterKind kind;
    const char* choice;  // what the day's one row shows as kind or excuse
  };
  for (const Case& c : {Case{RegisterKind::Lateness, "تأخر في بداية الدوام"}, Case{RegisterKind::Absence, "نعم"}}) {
    SCOPED_TRACE(c.choice);
    Program program;
    auto* reg = new registers::RegisterWindow(c.kind, program.context());
    ASSERT_TRUE(reg->load());
    auto* actions = reg->findChild<ReportActions*>();
    expectTheThreeActions(reg, actions);
    program.chooseFilesIn(actions, "day");

    // Today, 1448/7/7, is on screen: Bader's row of the day, between the date line and the
    // totals (two lines for lateness, three for absence).
    const size_t totals = c.kind == RegisterKind::Lateness ? 2 : 3;
    actions->exportCsv();
    auto rows = csvRows((program.temp / "day.csv").string());
    ASSERT_EQ(rows.size(), 3u + totals);
    EXPECT_EQ(rows[0][1].text, "1448/7/7");
    EXPECT_EQ(rows[2][0].text, "702");
    EXPECT_EQ(rows[2][2].text, c.choice);

    // Another date typed into the boxes is the one printed: nobody on 1448/7/8.
    reg->findChild<QLineEdit*>("Text1_0")->setText("8");
    actions->exportCsv();
    rows = csvRows((program.temp / "day.csv").string());
    EXPECT_EQ(rows.size(), 2u + totals);
    EXPECT_EQ(rows[0][1].text, "1448/7/8");

    QAction* period = reg->findChild<QAction*>("OpenPeriodReport");
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(period->text(), QString::fromUtf8(kPeriodCaption));
    EXPECT_TRUE(reg->actions().contains(period));
    period->trigger();
    PeriodReportWindow* opened = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<PeriodReportWindow*>(w); p && p->isVisible()) opened = p;
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->settle());
    ASSERT_TRUE(opened->report().has_value());
    EXPECT_EQ(opened->report()->school.latenessRows, 2) << "the register's school, this month";
    expectTheThreeActions(opened, opened->actions());
    delete opened;
    delete reg;
  }
}

// Ctrl+P, Ctrl+S and Ctrl+E reach the actions from every control of the registers and the period
// window. A text box asks first, with a shortcut-override event, whether it may keep such a key
// for itself (under X11's key bindings a line edit keeps Ctrl+E, end of line): it must be told no.
// The ctest entry ending in ".X11" runs this under Xvfb, where those bindings hold.
TEST(RegisterReports, ShortcutsAreNotKeptByTheControls) {
  Program program;
  auto* reg = new registers::RegisterWindow(RegisterKind::Lateness, program.context());
  ASSERT_TRUE(reg->load());
  auto period = std::make_unique<PeriodReportWindow>(program.stores, kFolder + "/m7AREF.mdb", fixedClock());
  std::vector<QWidget*> controls;
  for (QWidget* window : {static_cast<QWidget*>(reg), static_cast<QWidget*>(period.get())}) {
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) controls.push_back(box);
    for (QListWidget* list : window->findChildren<QListWidget*>()) controls.push_back(list);
  }
  ASSERT_GE(controls.size(), 6u) << "the date boxes, the chooser's text, the lists, the period's boxes";
  for (QWidget* control : controls) {
    SCOPED_TRACE(control->objectName().toStdString() + " " + control->metaObject()->className());
    for (Qt::Key key : {Qt::Key_E, Qt::Key_S, Qt::Key_P}) {
      QKeyEvent asked(QEvent::ShortcutOverride, key, Qt::ControlModifier);
      asked.setAccepted(false);
      QApplication::sendEvent(control, &asked);
      EXPECT_FALSE(asked.isAccepted()) << "Ctrl+" << char(key) << " kept by the control";
    }
  }
  delete reg;
}

TEST(PeriodReportWindow, DatesDriveThePreview) {
  Program program;
  PeriodReportWindow window(program.stores, kFolder + "/m7AREF.mdb", fixedClock());
  auto* from = window.findChild<QLineEdit*>("FromDate");
  auto* to = window.findChild<QLineEdit*>("ToDate");
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  // The current Hijri month by default.
  EXPECT_EQ(from->text(), "1448/7/1");
  EXPECT_EQ(to->text().left(7), "1448/7/");
  ASSERT_TRUE(window.settle());
  ASSERT_TRUE(window.report().has_value());
  EXPECT_EQ(window.report()->school.latenessRows, 2);
  EXPECT_EQ(window.report()->school.absences, 1);
  EXPECT_GE(window.previewPageCount(), 1);

  // Two months: Yusuf's lateness of the sixth month comes in.
  from->setText("1448/6/1");
  ASSERT_TRUE(window.settle());
  ASSERT_TRUE(window.report().has_value());
  EXPECT_EQ(window.report()->school.latenessRows, 3);
  EXPECT_EQ(window.report()->range.from, (data::HijriDate{1, 6, 1448}));

  // A whole year lists far more days: the preview grows by pages.
  const int pagesForTwoMonths = window.previewPageCount();
  from->setText("1447/9/1");
  ASSERT_TRUE(window.settle());
  ASSERT_TRUE(window.report().has_value());
  EXPECT_GT(window.previewPageCount(), pagesForTwoMonths);

  // A date that is no day, or a reversed range: no report, no pages, a message, nothing to save.
  for (const char* bad : {"1448/6/31", "1448/8/1"}) {
    SCOPED_TRACE(bad);
    from->setText(bad);
    ASSERT_TRUE(window.settle());
    EXPECT_FALSE(window.report().has_value());
    EXPECT_EQ(window.previewPageCount(), 0);
    EXPECT_FALSE(window.findChild<QLabel*>("ReportStatus")->text().isEmpty());
    QString told;
    window.actions()->setProblemReporter([&](const QString& text) { told = text; });
    window.actions()->setFileChooser([](const QString&, const QString&) -> QString {
      ADD_FAILURE() << "no file is asked for when there is nothing to save";
      return {};
    });
    window.actions()->savePdf();
    EXPECT_FALSE(told.isEmpty());
  }

  // Back to a good range: the PDF of the preview's report is written.
  from->setText("1448/7/1");
  ASSERT_TRUE(window.settle());
  ASSERT_TRUE(window.report().has_value());
  program.chooseFilesIn(window.actions(), "period");
  window.actions()->savePdf();
  window.actions()->exportCsv();
  EXPECT_TRUE(fs::exists(program.temp / "period.pdf"));
  auto rows = csvRows((program.temp / "period.csv").string());
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[1][1].text, "بدر الحربي  ");
  EXPECT_EQ(rows[1][3].text, "1:15");
}

// While a report is made the window shows its progress and takes a press of the cancel button;
// a cancelled report leaves no preview and says so.
TEST(PeriodReportWindow, CancelStopsTheReport) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::SaudiArabia));
  struct Restore {
    QLocale locale;
    ~Restore() { QLocale::setDefault(locale); }
  } restore{before};
  Program program;
  PeriodReportWindow window(program.stores, kFolder + "/m7AREF.mdb", fixedClock());
  window.show();
  ASSERT_TRUE(window.settle());
  auto* cancel = window.findChild<QPushButton*>("CancelReport");
  auto* progress = window.findChild<QProgressBar*>("ReportProgress");
  ASSERT_NE(cancel, nullptr);
  ASSERT_NE(progress, nullptr);
  EXPECT_FALSE(cancel->isVisible()) << "nothing to cancel between reports";
  // Pressed the moment the report is asked for, before its thread can have finished.
  window.findChild<QLineEdit*>("FromDate")->setText("1448/6/1");
  window.refresh();
  EXPECT_TRUE(progress->isVisible() && cancel->isVisible());
  // The program runs in the Arabic locale, whose digits the pages do not use: the bar neither.
  progress->setValue(50);
  EXPECT_EQ(progress->text(), QStringLiteral("50%"));
  QTest::mouseClick(cancel, Qt::LeftButton);
  ASSERT_TRUE(window.settle());
  EXPECT_FALSE(window.report().has_value());
  EXPECT_EQ(window.previewPageCount(), 0);
  EXPECT_EQ(window.findChild<QLabel*>("ReportStatus")->text(), QString::fromUtf8(kCancelledMessage));
  EXPECT_FALSE(progress->isVisible());

  // The next change makes the report again.
  window.findChild<QLineEdit*>("FromDate")->setText("1448/6/2");
  ASSERT_TRUE(window.settle());
  EXPECT_TRUE(window.report().has_value());
}

// Typing a date keystroke by keystroke asks for one report, once typing pauses: no keystroke is
// lost to a box made read-only by a report on the way, and no report is made for "1448/6/2".
TEST(PeriodReportWindow, TypingKeepsEveryKeystrokeAndAsksOnceItPauses) {
  Program program;
  PeriodReportWindow window(program.stores, kFolder + "/m7AREF.mdb", fixedClock());
  window.show();
  ASSERT_TRUE(window.settle());
  auto* from = window.findChild<QLineEdit*>("FromDate");
  const int opensBefore = program.stores.openCount(kFolder + "/m7AREF.mdb");
  from->selectAll();
  QTest::keyClicks(from, QStringLiteral("1448/6/29"), Qt::NoModifier, 20);
  EXPECT_EQ(from->text(), "1448/6/29");
  EXPECT_FALSE(from->isReadOnly());
  ASSERT_TRUE(window.settle());
  ASSERT_TRUE(window.report().has_value());
  EXPECT_EQ(window.report()->range.from, (data::HijriDate{29, 6, 1448}));
  EXPECT_EQ(program.stores.openCount(kFolder + "/m7AREF.mdb") - opensBefore, 1) << "one report for the whole date";

  // Enter asks at once, without waiting for the pause.
  from->setText("1448/6/1");
  QTest::keyClick(from, Qt::Key_Return);
  QElapsedTimer waited;
  waited.start();
  ASSERT_TRUE(window.settle());
  EXPECT_EQ(window.report()->range.from, (data::HijriDate{1, 6, 1448}));
}


// The three ways a window puts a report in a file: "حفظ PDF…", "تصدير CSV…", and printing when
// the print dialog's "print to file" gives the printer a file name.
struct SaveAction {
  const char* what;
  std::function<void(ReportActions&, const QString& path)> save;
};

std::vector<SaveAction> saveActions() {
  auto chosen = [](const QString& path) { return [path](const QString&, const QString&) { return path; }; };
  return {
      {"pdf",
       [chosen](ReportActions& actions, const QString& path) {
         actions.setFileChooser(chosen(path));
         actions.savePdf();
       }},
      {"csv",
       [chosen](ReportActions& actions, const QString& path) {
         actions.setFileChooser(chosen(path));
         actions.exportCsv();
       }},
      {"print to file",
       [](ReportActions& actions, const QString& path) {
         actions.setPrintDialog([path](QPrinter& printer) {
           printer.setOutputFileName(path);
           return true;
         });
         actions.print();
       }},
  };
}

// The period report window, and a history window with its employee chosen, over `program`'s
// school; the actions of each.
struct ReportWindows {
  PeriodReportWindow period;
  HistoryWindow history;
  ReportActions* historyActions;

  explicit ReportWindows(Program& program)
      : period(program.stores, program.schoolPath, fixedClock()),
        history(RegisterKind::Lateness, {"يوسف الزهراني  ", "بدر الحربي  "}, {"701", "702"}) {
    EXPECT_TRUE(period.settle());
    EXPECT_TRUE(period.report().has_value());
    history.setProblemReporter([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    history.load(program.stores, program.schoolPath);
    historyActions = attachHistoryReports(&history, RegisterKind::Lateness, {"يوسف الزهراني  ", "بدر الحربي  "},
                                          {"701", "702"}, program.stores, program.schoolPath);
    history.findChild<QListWidget*>("List1")->setCurrentRow(0);
  }
  std::vector<std::pair<const char*, ReportActions*>> actions() {
    return {{"period window", period.actions()}, {"history window", historyActions}};
  }
};

// No window saves a report over a database: the school file it reads (by its name, in another
// letter case, through a link), a database under a report's name, Access's lock file, the
// engine's journal. The operator is told why, and nothing in the folder changes.
TEST(ReportTargets, WindowsNeverSaveOverADatabase) {
  Program program(true);
  ReportWindows windows(program);
  fs::create_symlink(program.schoolPath, program.temp / "link.pdf");
  reports_test::writeBytes(program.temp / "copy.pdf", reports_test::accessHeader());
  reports_test::writeBytes(program.temp / "school.ldb", "the lock file of Access");
  reports_test::writeBytes(program.temp / "school.mdb-journal", "pages kept to roll back");
  const auto before = reports_test::folderBytes(program.temp);

  for (const char* name : {"school.dat", "SCHOOL.DAT", "link.pdf", "copy.pdf", "school.ldb", "school.mdb-journal"}) {
    const QString target = qs((program.temp / name).string());
    for (auto [window, actions] : windows.actions()) {
      for (const SaveAction& action : saveActions()) {
        SCOPED_TRACE(std::string(name) + ", " + window + ", " + action.what);
        QString told;
        actions->setProblemReporter([&](const QString& text) { told = text; });
        action.save(*actions, target);
        EXPECT_EQ(told.toStdString(),
                  QStringLiteral("لن يُحفظ التقرير فوق ملف قاعدة بيانات: %1").arg(target).toStdString());
        EXPECT_EQ(reports_test::changedFiles(before, program.temp), std::vector<std::string>{});
      }
    }
  }

  // An ordinary new file is written whole by each, printing to a file included.
  for (auto [window, actions] : windows.actions()) {
    for (const SaveAction& action : saveActions()) {
      SCOPED_TRACE(std::string(window) + ", " + action.what);
      const fs::path target = program.temp / (std::string(window) + " " + action.what + ".report");
      actions->setProblemReporter([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
      action.save(*actions, qs(target.string()));
      const std::string bytes = readFile(target.string());
      EXPECT_TRUE(bytes.starts_with(std::string(action.what) == "csv" ? "\xEF\xBB\xBF" : "%PDF-"))
          << bytes.substr(0, 8);
      if (std::string(action.what) != "csv") {
        EXPECT_TRUE(bytes.ends_with("%%EOF\n")) << "the whole PDF";
      }
    }
  }
}

// A save that fails (a disk that fills up part-way, a device that takes nothing, a folder that is
// not one) is told with the reason, and the report that was there before is kept as it was, with
// no temporary file beside it.
TEST(ReportTargets, AFailedSaveIsToldAndKeepsTheOldFile) {
  Program program;
  ReportWindows windows(program);
  const fs::path old = program.temp / "old.pdf";
  reports_test::writeBytes(old, "the report of yesterday");
  // A first save loads the fonts before the disk is made to fill.
  for (auto [window, actions] : windows.actions()) {
    program.chooseFilesIn(actions, "first");
    actions->savePdf();
  }
  fs::remove(program.temp / "first.pdf");
  const auto before = reports_test::folderBytes(program.temp);

  struct Case {
    std::string target;
    bool diskFills;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {old.string(), true, "File too large"},
      {"/dev/full", false, "No space left on device"},
      {(old / "x.pdf").string(), false, "Not a directory"},
  };
  for (const Case& c : cases) {
    for (auto [window, actions] : windows.actions()) {
      for (const SaveAction& action : saveActions()) {
        SCOPED_TRACE(c.target + ", " + window + ", " + action.what);
        QString told;
        actions->setProblemReporter([&](const QString& text) { told = text; });
        {
          std::optional<reports_test::FileSizeLimit> full;
          if (c.diskFills) full.emplace(64);
          if (!c.diskFills || full->active()) action.save(*actions, qs(c.target));
        }
        // The reason in the program's own words: Qt's Arabic catalog, where installed, says some
        // of them in Arabic ("No space left on device").
        const std::string reason = QCoreApplication::translate("QIODevice", c.reason).toStdString();
        EXPECT_EQ(told.toStdString(), "تعذر حفظ الملف " + c.target + ": " + reason);
        EXPECT_EQ(reports_test::changedFiles(before, program.temp), std::vector<std::string>{});
      }
    }
  }
}

}  // namespace
}  // namespace reports
