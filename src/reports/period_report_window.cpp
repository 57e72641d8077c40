/*
 * Lets the operator type two Hijri dates and previews the report between them, with printing, PDF
 * and CSV on the result. Edits restart a short timer; its timeout leads to refresh, which cancels
 * older builds, checks the dates and starts a new build on another thread. That build's callbacks
 * are queued back to this thread, and showBuilt fills the preview. A generation number, raised by
 * each refresh and by the cancel button, tells the newest request from stale ones. The report kept
 * here is what the export actions read, so it is empty whenever there is nothing valid to export.
 */
#include "reports/period_report_window.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <thread>

#include "reports/arabic_count.h"
#include "reports/hijri_days.h"
#include "reports/page_preview.h"
#include "reports/period_report_build.h"
#include "reports/report_actions.h"
#include "reports/report_documents.h"
#include "reports/school_roster.h"

namespace reports {

namespace {

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

constexpr int kPreviewWidth = 480;

}  // namespace

PeriodReportWindow::PeriodReportWindow(data::StoreOpener& stores, std::string schoolPath, const data::Clock& clock,
                                       QWidget* parent)
    : QWidget(parent, Qt::Window), stores_(stores), schoolPath_(std::move(schoolPath)), clock_(clock) {
  setObjectName(QStringLiteral("PeriodReport"));
  setWindowTitle(QStringLiteral("تقرير الفترة"));
  setLayoutDirection(Qt::RightToLeft);
  resize(620, 760);

  auto* outer = new QVBoxLayout(this);
  auto* dates = new QHBoxLayout;
  from_ = new QLineEdit(this);
  from_->setObjectName(QStringLiteral("FromDate"));
  to_ = new QLineEdit(this);
  to_->setObjectName(QStringLiteral("ToDate"));
  for (QLineEdit* box : {from_, to_}) {
    box->setAlignment(Qt::AlignCenter);
    box->setPlaceholderText(QStringLiteral("سنة/شهر/يوم"));
  }
  dates->addWidget(new QLabel(QStringLiteral("من"), this));
  dates->addWidget(from_);
  dates->addWidget(new QLabel(QStringLiteral("إلى"), this));
  dates->addWidget(to_);
  outer->addLayout(dates);

  auto* work = new QHBoxLayout;
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("ReportStatus"));
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ReportProgress"));
  progress_->setRange(0, 100);
  // The pages print Western digits; the bar would take the Arabic locale's own.
  progress_->setLocale(QLocale::c());
  progress_->hide();
  cancel_ = new QPushButton(QStringLiteral("إلغاء"), this);
  cancel_->setObjectName(QStringLiteral("CancelReport"));
  cancel_->hide();
  connect(cancel_, &QPushButton::clicked, this, [this] {
    // Said at once; whatever the build's thread still hands over is for a request no longer wanted.
    pause_->stop();
    for (auto& build : builds_) build->cancel();
    // Progress and results already queued carry the older number, so raising it makes both
    // callbacks ignore them.
    ++generation_;
    building_ = false;
    progress_->hide();
    cancel_->hide();
    showProblem(qs(kCancelledMessage));
  });
  work->addWidget(status_, 1);
  work->addWidget(progress_, 1);
  work->addWidget(cancel_);
  outer->addLayout(work);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("Preview"));
  // The preview widens with the viewport, and pageRect then centres the pages in the extra width.
  scroll->setWidgetResizable(true);
  scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  pages_ = new PagePreview(kPreviewWidth, scroll);
  pages_->setObjectName(QStringLiteral("PreviewPages"));
  scroll->setWidget(pages_);
  outer->addWidget(scroll, 1);

  ReportContent content;
  // Called when an action needs the document, not now. It is made afresh from the kept report, and
  // the database is opened again only for the heading; the rows are not read a second time.
  content.document = [this](QString& problem) -> std::optional<PrintedReport> {
    if (!report_) {
      // Without a report the status line already holds the reason, either the last problem or the
      // notice that a report is being prepared.
      problem = status_->text();
      return std::nullopt;
    }
    auto opened = stores_.open(schoolPath_);
    if (!opened) {
      problem = qs(opened.status().message());
      return std::nullopt;
    }
    const data::SchoolFiles files = data::SchoolFiles::beside(schoolPath_);
    return periodDocument(printHeadingNow(schoolHeading(stores_, files, schoolPath_, **opened)), *report_);
  };
  content.tables = [this](QString& problem) -> std::optional<std::vector<CsvTable>> {
    if (!report_) {
      problem = status_->text();
      return std::nullopt;
    }
    return std::vector<CsvTable>{periodEmployeesTable(*report_), periodDaysTable(*report_)};
  };
  content.schoolPath = [this] { return schoolPath_; };
  // A slash would separate folders in a file name, so 1448/6/1 becomes 1448-6-1.
  content.fileName = [this] {
    return QStringLiteral("تقرير الفترة %1 - %2")
        .arg(from_->text(), to_->text())
        .replace(QLatin1Char('/'), QLatin1Char('-'));
  };
  actions_ = new ReportActions(this, std::move(content));

  auto* buttons = new QHBoxLayout;
  for (QAction* action : {actions_->printAction(), actions_->pdfAction(), actions_->csvAction()}) {
    auto* button = new QPushButton(action->text(), this);
    button->setObjectName(action->objectName() + QStringLiteral("Button"));
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    buttons->addWidget(button);
  }
  outer->addLayout(buttons);

  // The current Hijri month by default.
  if (auto today = data::todayHijri(clock)) {
    if (auto month = monthRange(*today)) {
      from_->setText(qs(hijriText(month->from)));
      to_->setText(qs(hijriText(month->to)));
    }
  }
  // A report is asked for once typing pauses, not at every keystroke: "1448/6/29" typed is one
  // report, not nine.
  pause_ = new QTimer(this);
  pause_->setSingleShot(true);
  pause_->setInterval(400);
  connect(pause_, &QTimer::timeout, this, &PeriodReportWindow::refresh);
  // Connected after the default dates are set, so filling the boxes does not start the timer; the
  // refresh below makes the first report. Each further edit restarts the 400 ms, while Enter skips
  // the wait.
  for (QLineEdit* box : {from_, to_}) {
    connect(box, &QLineEdit::textChanged, pause_, qOverload<>(&QTimer::start));
    connect(box, &QLineEdit::returnPressed, this, &PeriodReportWindow::refresh);
  }
  refresh();
}

// Calls still queued for this window are discarded by Qt when the QObject is destroyed, so a build
// that reports during the join does no harm.
PeriodReportWindow::~PeriodReportWindow() {
  // Each build is cancelled and its thread joined before the window it reports to is gone.
  builds_.clear();
}

int PeriodReportWindow::previewPageCount() const { return pages_->pageCount(); }

// Clears the report along with the pages, so that print, PDF and CSV are refused with this same
// text instead of exporting an earlier period.
void PeriodReportWindow::showProblem(const QString& text) {
  report_.reset();
  status_->setText(text);
  pages_->setDocument(nullptr);
}

// Erasing a build joins its thread. A finished one has nothing left but to return, so the window
// does not stall; one still running stays listed until a later call.
void PeriodReportWindow::dropFinishedBuilds() {
  // The newest is kept while it runs; older ones go once their thread has noticed the cancel.
  std::erase_if(builds_, [](const std::unique_ptr<PeriodReportBuild>& b) { return b->finished(); });
}

void PeriodReportWindow::refresh() {
  pause_->stop();
  for (auto& build : builds_) build->cancel();
  dropFinishedBuilds();
  // Raised before the dates are checked, so that a mistyped date also disowns the build before it;
  // otherwise its late result would replace the problem shown.
  const int generation = ++generation_;
  building_ = false;
  progress_->hide();
  cancel_->hide();

  auto from = parseHijri(from_->text().trimmed().toStdString());
  auto to = parseHijri(to_->text().trimmed().toStdString());
  if (!from) return showProblem(qs(from.status().message()));
  if (!to) return showProblem(qs(to.status().message()));
  HijriRange range{*from, *to};
  if (mdb::Status checked = checkRange(range); !checked.isOk()) return showProblem(qs(checked.message()));

  building_ = true;
  // From here until showBuilt the export actions have no report, though the former pages stay in
  // sight in the preview.
  report_.reset();
  progress_->setValue(0);
  progress_->show();
  cancel_->show();
  status_->setText(QStringLiteral("جارٍ إعداد التقرير…"));
  // Left unset when the clock gives no date; the report then lists the coming school days too.
  std::optional<data::HijriDate> today;
  if (auto now = data::todayHijri(clock_)) today = *now;
  // The callbacks run on the build's thread: they hand over to this window's thread, where a
  // result that is no longer the newest request's is dropped.
  builds_.push_back(std::make_unique<PeriodReportBuild>(
      stores_, schoolPath_, range, today,
      [this, generation](int percent) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, percent] {
              if (generation == generation_ && building_) progress_->setValue(percent);
            },
            Qt::QueuedConnection);
      },
      [this, generation](PeriodReportBuilt built) {
        QMetaObject::invokeMethod(
            this, [this, generation, built = std::move(built)]() mutable { showBuilt(generation, std::move(built)); },
            Qt::QueuedConnection);
      }));
}

// Runs on the window's thread. Finished builds are dropped even when the result is stale, so
// cancelled ones do not pile up.
void PeriodReportWindow::showBuilt(int generation, PeriodReportBuilt built) {
  dropFinishedBuilds();
  if (generation != generation_) return;  // a newer request is under way
  building_ = false;
  progress_->hide();
  cancel_->hide();
  if (!built.report) {
    const mdb::Status& failure = built.report.status();
    // The cancel is recognised by its text, since its error code is also used for invalid dates.
    // It is shown alone, without the lines that blame the database.
    if (failure.message() == kCancelledMessage) return showProblem(qs(kCancelledMessage));
    return showProblem(
        QStringLiteral("تعذر إعداد التقرير من قاعدة بيانات المدرسة:\n%1\n%2").arg(qs(schoolPath_), qs(failure.message())));
  }
  report_ = std::move(*built.report);
  size_t days = report_->days.size();
  if (!report_->days.empty() && !report_->days.back().date) --days;  // the incomplete line is no day
  status_->setText(qs(countedNoun(static_cast<int64_t>(report_->employees.size()), kEmployees) + "، " +
                      countedNoun(static_cast<int64_t>(days), kDays)));
  pages_->setDocument(std::move(built.document));
}

// Waits until no typing pause is pending and no build is under way, or returns false once the
// timeout has passed. It must run on the window's thread: processing events here is what fires the
// timer and delivers the build's queued result.
bool PeriodReportWindow::settle(int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (pause_->isActive() || building_) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (building_ && builds_.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace reports
