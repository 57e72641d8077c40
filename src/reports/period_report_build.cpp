/*
 * Runs one report on its own thread, from opening the database to laying out the pages, and hands
 * the outcome to the done callback. The progress callback doubles as the point where a cancel is
 * noticed, through an atomic flag.
 */
#include "reports/period_report_build.h"

#include "data/school_files.h"
#include "reports/report_documents.h"
#include "reports/school_roster.h"

namespace reports {

PeriodReportBuild::PeriodReportBuild(data::StoreOpener& stores, std::string schoolPath, HijriRange range,
                                     std::optional<data::HijriDate> today, Progress progress, Done done)
    : progress_(std::move(progress)), done_(std::move(done)) {
  // The path, range and today are copied into the thread, while the opener is held by reference.
  // Starting in the body means every member is initialised before run() reads it.
  thread_ = std::thread([this, &stores, schoolPath = std::move(schoolPath), range, today] {
    run(stores, schoolPath, range, today);
    finished_ = true;
  });
}

PeriodReportBuild::~PeriodReportBuild() {
  // The flag is looked at between steps, so the join can last as long as the step in hand.
  cancel();
  if (thread_.joinable()) thread_.join();
}

void PeriodReportBuild::run(data::StoreOpener& stores, const std::string& schoolPath, const HijriRange& range,
                            std::optional<data::HijriDate> today) {
  PeriodReportBuilt built;
  auto opened = stores.open(schoolPath);
  if (!opened) {
    built.report = opened.status();
    done_(std::move(built));
    return;
  }
  built.report = buildPeriodReport(
      **opened, range,
      [this](int percent) {
        if (progress_) progress_(percent);
        return !cancelled_;
      },
      today);
  if (built.report && !cancelled_) {
    const data::SchoolFiles files = data::SchoolFiles::beside(schoolPath);
    auto document = std::make_shared<PrintedReport>(
        periodDocument(printHeadingNow(schoolHeading(stores, files, schoolPath, **opened)), *built.report));
    document->pageCount();  // lays the pages out here, not on the window's thread
    built.document = std::move(document);
  }
  // A cancel that arrives after the last progress step, during layout for instance, still ends in
  // the cancelled error.
  if (cancelled_) built.report = mdb::Status::error(mdb::ErrorCode::InvalidArgument, kCancelledMessage);
  done_(std::move(built));
}

}  // namespace reports
