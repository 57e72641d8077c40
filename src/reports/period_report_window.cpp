#include "reports/period_report_window.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "reports/arabic_count.h"
#include "reports/hijri_days.h"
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
  connect(cancel_, &QPushButton::clicked, this, [this] { cancelRequested_ = true; });
  work->addWidget(status_, 1);
  work->addWidget(progress_, 1);
  work->addWidget(cancel_);
  outer->addLayout(work);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("Preview"));
  scroll->setWidgetResizable(true);
  pages_ = new QWidget(scroll);
  pages_->setLayoutDirection(Qt::LeftToRight);
  pagesLayout_ = new QVBoxLayout(pages_);
  pagesLayout_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll->setWidget(pages_);
  pages_->setBackgroundRole(QPalette::Dark);
  pages_->setAutoFillBackground(true);
  outer->addWidget(scroll, 1);

  ReportContent content;
  content.document = [this](QString& problem) -> std::optional<PrintedReport> {
    if (!report_) {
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
  connect(from_, &QLineEdit::textChanged, this, &PeriodReportWindow::refresh);
  connect(to_, &QLineEdit::textChanged, this, &PeriodReportWindow::refresh);
  refresh();
}

PeriodReportWindow::~PeriodReportWindow() = default;

int PeriodReportWindow::previewPageCount() const { return pagesLayout_->count(); }

void PeriodReportWindow::showProblem(const QString& text) {
  report_.reset();
  status_->setText(text);
  while (QLayoutItem* item = pagesLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

void PeriodReportWindow::refresh() {
  if (building_) {
    // A date changed while a report was being made: that one is out of date.
    cancelRequested_ = true;
    return;
  }
  auto from = parseHijri(from_->text().trimmed().toStdString());
  auto to = parseHijri(to_->text().trimmed().toStdString());
  if (!from) return showProblem(qs(from.status().message()));
  if (!to) return showProblem(qs(to.status().message()));
  HijriRange range{*from, *to};
  if (mdb::Status checked = checkRange(range); !checked.isOk()) return showProblem(qs(checked.message()));

  auto opened = stores_.open(schoolPath_);
  if (!opened)
    return showProblem(
        QStringLiteral("تعذر فتح قاعدة بيانات المدرسة:\n%1\n%2").arg(qs(schoolPath_), qs(opened.status().message())));

  building_ = true;
  cancelRequested_ = false;
  from_->setReadOnly(true);
  to_->setReadOnly(true);
  progress_->setValue(0);
  progress_->show();
  cancel_->show();
  status_->setText(QStringLiteral("جارٍ إعداد التقرير…"));
  std::optional<data::HijriDate> today;
  if (auto now = data::todayHijri(clock_)) today = *now;
  auto built = buildPeriodReport(
      **opened, range,
      [this](int percent) {
        progress_->setValue(percent);
        // Lets the cancel button be pressed while the tables are read.
        QApplication::processEvents();
        return !cancelRequested_;
      },
      today);
  building_ = false;
  from_->setReadOnly(false);
  to_->setReadOnly(false);
  progress_->hide();
  cancel_->hide();
  if (!built) return showProblem(qs(built.status().message()));

  showProblem(QString());
  report_ = std::move(*built);
  size_t days = report_->days.size();
  if (!report_->days.empty() && !report_->days.back().date) --days;  // the incomplete line is no day
  status_->setText(qs(countedNoun(static_cast<int64_t>(report_->employees.size()), kEmployees) + "، " +
                      countedNoun(static_cast<int64_t>(days), kDays)));
  const data::SchoolFiles files = data::SchoolFiles::beside(schoolPath_);
  PrintedReport doc = periodDocument(printHeadingNow(schoolHeading(stores_, files, schoolPath_, **opened)), *report_);
  for (int page = 0; page < doc.pageCount(); ++page) {
    auto* label = new QLabel(pages_);
    label->setObjectName(QStringLiteral("PreviewPage_%1").arg(page));
    label->setPixmap(QPixmap::fromImage(doc.pageImage(page, kPreviewWidth)));
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    pagesLayout_->addWidget(label);
  }
}

}  // namespace reports
