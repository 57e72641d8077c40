// The period report of a whole Hijri year on the generated schools: the report built from the
// file (two reads of the register tables and the roster), and the same written as a PDF, which
// is what the operator waits for.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>

#include "data/mdb_store.h"
#include "generated_school.h"
#include "reports/period_report.h"
#include "reports/report_documents.h"

namespace {

using bench::SchoolSize;

const std::vector<SchoolSize>& schoolSizes() {
  static const std::vector<SchoolSize> sizes = bench::parseSchoolSizes(
      std::getenv("REGISTER_BENCH_SIZES"), {{false, 100, 20000}, {false, 1000, 200000}, {true, 1000, 200000}});
  return sizes;
}

// The generated rows run back from 1445; its whole year is the report's range.
const reports::HijriRange kYear{{1, 1, 1445}, {29, 12, 1445}};

const std::string* schoolFile(benchmark::State& state) {
  static std::map<int64_t, std::string> made;
  auto it = made.find(state.range(0));
  if (it == made.end()) {
    const SchoolSize& size = schoolSizes().at(static_cast<size_t>(state.range(0)));
    auto folder = bench::ensureSchool(size);
    if (!folder) {
      state.SkipWithError(folder.status().message().c_str());
      return nullptr;
    }
    it = made.emplace(state.range(0), bench::schoolDatabase(size)).first;
  }
  return &it->second;
}

// One run per data set; the argument is the data set's place in schoolSizes() (0 = jet4-100-20000,
// 1 = jet4-1000-200000, 2 = jet3-1000-200000 unless REGISTER_BENCH_SIZES says otherwise).
void sizes(benchmark::internal::Benchmark* b) {
  for (size_t i = 0; i < schoolSizes().size(); ++i) b->Arg(static_cast<int64_t>(i));
}

void BM_PeriodReportYear(benchmark::State& state) {
  const std::string* path = schoolFile(state);
  if (!path) return;
  size_t rows = 0;
  for (auto _ : state) {
    auto store = data::MdbStore::open(*path);
    if (!store) return state.SkipWithError(store.status().message().c_str());
    auto report = reports::buildPeriodReport(**store, kYear);
    if (!report) return state.SkipWithError(report.status().message().c_str());
    rows = static_cast<size_t>(report->school.latenessRows + report->school.absences);
    benchmark::DoNotOptimize(report);
  }
  state.counters["rows_in_year"] = static_cast<double>(rows);
}
BENCHMARK(BM_PeriodReportYear)->Apply(sizes)->Unit(benchmark::kMillisecond);

void BM_PeriodReportYearPdf(benchmark::State& state) {
  const std::string* path = schoolFile(state);
  if (!path) return;
  QTemporaryDir dir;
  int pages = 0;
  for (auto _ : state) {
    auto store = data::MdbStore::open(*path);
    if (!store) return state.SkipWithError(store.status().message().c_str());
    auto report = reports::buildPeriodReport(**store, kYear);
    if (!report) return state.SkipWithError(report.status().message().c_str());
    reports::PrintedReport doc = reports::periodDocument(reports::PrintHeading{{"مدرسة", "1445"}, {1, 1, 1445}, {}},
                                                         *report);
    if (!doc.writePdf(dir.filePath(QStringLiteral("year.pdf")))) return state.SkipWithError("PDF not written");
    pages = doc.pageCount();
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_PeriodReportYearPdf)->Apply(sizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
