// The period report window on a generated school, typed into as an operator types: how long the
// window's thread is ever kept from its events, whether every keystroke lands, how long the report
// takes, and the process's peak memory. A whole-range report (1300 to 1600, thousands of pages) is
// the case that once froze the window for minutes and held gigabytes.
//
//   bench_period_window [jet4:1000:200000]
//
// Prints one line per figure; run it as it is, not under the benchmark library: the figures are
// of one session of typing, not of a repeated operation.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "data/mdb_store.h"
#include "generated_school.h"
#include "reports/period_report_window.h"

namespace {

// The longest time between two turns of the event loop, measured by a timer due every 5 ms.
class StallMeter {
 public:
  StallMeter() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.elapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
  }
  void start() {
    clock_.start();
    last_ = 0;
    longest_ = 0;
    timer_.start();
  }
  qint64 longest() const { return longest_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// Runs the event loop for `ms` milliseconds.
void wait(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Types `text` into `box` a character every `pace` ms, as a person does.
void type(QLineEdit* box, const QString& text, int pace) {
  box->clear();
  for (QChar c : text) {
    box->insert(QString(c));
    wait(pace);
  }
}

double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const auto sizes = bench::parseSchoolSizes(argc > 1 ? argv[1] : nullptr, {{false, 1000, 200000}});
  const bench::SchoolSize& size = sizes.front();
  auto folder = bench::ensureSchool(size);
  if (!folder) {
    std::fprintf(stderr, "%s\n", folder.status().message().c_str());
    return 1;
  }
  data::MdbStoreOpener stores;
  // Today at the range's end, so that every day of the 300 years is listed (days still to come
  // are left out of a report): the largest report the window can be asked for.
  const data::Clock endOfRange = [] {
    return std::chrono::system_clock::time_point(std::chrono::sys_days{std::chrono::year{2175} / 1 / 1});
  };
  reports::PeriodReportWindow window(stores, bench::schoolDatabase(size), endOfRange);
  window.show();
  window.settle();
  std::printf("data set                 %s\n", size.name().c_str());
  std::printf("peak memory, opened      %.0f MiB\n", peakMiB());

  auto* from = window.findChild<QLineEdit*>("FromDate");
  auto* to = window.findChild<QLineEdit*>("ToDate");
  StallMeter stalls;
  stalls.start();
  QElapsedTimer typing;
  typing.start();
  type(from, "1300/1/1", 120);
  type(to, "1600/12/29", 120);
  const bool kept = from->text() == "1300/1/1" && to->text() == "1600/12/29";
  QElapsedTimer building;
  building.start();
  window.settle(600000);
  const qint64 built = building.elapsed();
  const qint64 longestWhileTyping = stalls.longest();

  // Through the preview, as a reader scrolls: first pages, the middle, the end.
  auto* scroll = window.findChild<QScrollArea*>("Preview");
  QScrollBar* bar = scroll->verticalScrollBar();
  for (int step = 0; step <= 20; ++step) {
    bar->setValue(bar->maximum() * step / 20);
    wait(30);
  }
  std::printf("keystrokes kept          %s\n", kept ? "yes" : "NO");
  std::printf("report ready after       %lld ms (after the last keystroke)\n", static_cast<long long>(built));
  std::printf("pages                    %d\n", window.previewPageCount());
  std::printf("longest pause, typing    %lld ms (typing and waiting for the report)\n",
              static_cast<long long>(longestWhileTyping));
  std::printf("longest pause, overall   %lld ms (scrolling the preview included)\n",
              static_cast<long long>(stalls.longest()));
  std::printf("peak memory              %.0f MiB\n", peakMiB());
  return kept ? 0 : 1;
}
