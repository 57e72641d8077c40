// One period report made away from the window's thread: the rows read, the figures summed and
// the pages laid out while the window stays free to type in. A newer request cancels an older
// one; the window learns of progress and of the result through the callbacks, which run on the
// build's own thread (the window passes them on to its thread).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "data/hijri_date.h"
#include "data/store.h"
#include "reports/period_report.h"
#include "reports/printed_report.h"

namespace reports {

struct PeriodReportBuilt {
  mdb::Result<PeriodReport> report = mdb::Status::error(mdb::ErrorCode::InvalidArgument, "");
  std::shared_ptr<const PrintedReport> document;  // laid out; set with a report
};

class PeriodReportBuild {
 public:
  using Progress = std::function<void(int percent)>;
  using Done = std::function<void(PeriodReportBuilt built)>;

  // `stores` must outlive the build. Done is called once, also after a cancel (with the
  // cancelled error), unless the build is destroyed first.
  PeriodReportBuild(data::StoreOpener& stores, std::string schoolPath, HijriRange range,
                    std::optional<data::HijriDate> today, Progress progress, Done done);
  // Cancels, and waits for the thread to notice.
  ~PeriodReportBuild();

  void cancel() { cancelled_ = true; }
  bool finished() const { return finished_; }

 private:
  void run(data::StoreOpener& stores, const std::string& schoolPath, const HijriRange& range,
           std::optional<data::HijriDate> today);

  Progress progress_;
  Done done_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace reports
