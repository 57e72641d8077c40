// The period report's own window: two Hijri dates (from, to; the current Hijri month at first),
// the pages as they will print, and the print, PDF and CSV actions. Opened from a register's
// context menu over the school whose roster the register shows.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "data/hijri_date.h"
#include "data/store.h"
#include "reports/period_report.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace reports {

class ReportActions;

class PeriodReportWindow : public QWidget {
  Q_OBJECT
 public:
  PeriodReportWindow(data::StoreOpener& stores, std::string schoolPath, const data::Clock& clock = data::systemClock(),
                     QWidget* parent = nullptr);
  ~PeriodReportWindow() override;

  // The report the preview shows; unset while the dates are wrong or the file unreadable.
  const std::optional<PeriodReport>& report() const { return report_; }
  int previewPageCount() const;
  ReportActions* actions() const { return actions_; }

  // Builds the report for the dates in the boxes and redraws the preview. Runs on every change
  // of a date box; a long build shows its progress and can be cancelled.
  void refresh();

 private:
  void showProblem(const QString& text);

  data::StoreOpener& stores_;
  std::string schoolPath_;
  data::Clock clock_;  // today, which ends the days a report lists
  std::optional<PeriodReport> report_;
  bool building_ = false;
  bool cancelRequested_ = false;

  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QWidget* pages_ = nullptr;
  QVBoxLayout* pagesLayout_ = nullptr;
  ReportActions* actions_ = nullptr;
};

}  // namespace reports
