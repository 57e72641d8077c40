// The period report's own window: two Hijri dates (from, to; the current Hijri month at first),
// the pages as they will print, and the print, PDF and CSV actions. Opened from a register's
// context menu over the school whose roster the register shows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "data/hijri_date.h"
#include "data/store.h"
#include "reports/period_report.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace reports {

class PagePreview;
class PeriodReportBuild;
struct PeriodReportBuilt;
class ReportActions;

class PeriodReportWindow : public QWidget {
  Q_OBJECT
 public:
  PeriodReportWindow(data::StoreOpener& stores, std::string schoolPath, const data::Clock& clock = data::systemClock(),
                     QWidget* parent = nullptr);
  ~PeriodReportWindow() override;

  // The report the preview shows; unset while the dates are wrong, the file unreadable or a
  // report is being made.
  const std::optional<PeriodReport>& report() const { return report_; }
  int previewPageCount() const;
  ReportActions* actions() const { return actions_; }

  // Makes the report for the dates in the boxes, on a thread of its own: the boxes stay free to
  // type in, and a newer request cancels an older one. A change of a box asks for it once typing
  // pauses; Enter in a box asks at once.
  void refresh();
  // Waits, taking the window's events, until no report is asked for or being made (tests, and a
  // program that must not act on a report about to change). False when `timeoutMs` ran out.
  bool settle(int timeoutMs = 60000);

 private:
  void showProblem(const QString& text);
  void showBuilt(int generation, PeriodReportBuilt built);
  void dropFinishedBuilds();

  data::StoreOpener& stores_;
  std::string schoolPath_;
  data::Clock clock_;  // today, which ends the days a report lists
  std::optional<PeriodReport> report_;
  std::vector<std::unique_ptr<PeriodReportBuild>> builds_;  // the newest last; older ones cancelled
  int generation_ = 0;                                      // of the newest request
  bool building_ = false;

  QTimer* pause_ = nullptr;
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* cancel_ = nullptr;
  PagePreview* pages_ = nullptr;
  ReportActions* actions_ = nullptr;
};

}  // namespace reports
