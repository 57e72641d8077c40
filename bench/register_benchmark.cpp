// The register's hot paths on generated school files: opening a school database, the roster
// refresh that runs on every keystroke in a date box, adding and removing 30 ticked employees
// (one transaction each, durability included) and opening one employee's history.
//
// Files are generated once per size (bench/generated_school.h) with the engine's writer (Jet 4 or
// Jet 3), laid out like the demo schools. Sizes: employees x lateness rows. The full scan of the
// lateness table is here too, so that it reads the very file the other figures use.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>

#include "data/active_school.h"
#include "data/mdb_store.h"
#include "data/school_files.h"
#include "data/school_tables.h"
#include "generated_school.h"
#include "mdb/database.h"
#include "registers/register_session.h"
#include "reports/employee_history.h"

namespace {

using bench::SchoolSize;
using data::RegisterKind;

// A date that has about employees / 30 late employees in the generated tables.
const registers::DateBoxes kBusyDay{"1", "1", "1445"};

// Data sets: $REGISTER_BENCH_SIZES ("jet4:1000:200000,jet3:100:20000", as bench/compare passes
// them), else these.
const std::vector<SchoolSize>& schoolSizes() {
  static const std::vector<SchoolSize> sizes = bench::parseSchoolSizes(std::getenv("REGISTER_BENCH_SIZES"),
                                                                       {{false, 100, 20000},
                                                                        {false, 1000, 20000},
                                                                        {false, 1000, 200000},
                                                                        {false, 5000, 200000},
                                                                        {true, 100, 20000},
                                                                        {true, 1000, 20000},
                                                                        {true, 1000, 200000},
                                                                        {true, 5000, 200000}});
  return sizes;
}

struct GeneratedSchool {
  std::string folder;
  std::string path;
};

// The school of the benchmark's size (generated first when missing); aborts the benchmark on failure.
const GeneratedSchool* school(benchmark::State& state) {
  static std::map<int64_t, GeneratedSchool> made;
  auto it = made.find(state.range(0));
  if (it == made.end()) {
    const SchoolSize& size = schoolSizes().at(static_cast<size_t>(state.range(0)));
    auto folder = bench::ensureSchool(size);
    if (!folder) {
      state.SkipWithError(folder.status().message().c_str());
      return nullptr;
    }
    it = made.emplace(state.range(0), GeneratedSchool{*folder, bench::schoolDatabase(size)}).first;
  }
  return &it->second;
}

struct Session {
  data::MdbStoreOpener stores;
  data::ActiveSchool active;
  std::unique_ptr<registers::RegisterSession> register_;
};

std::unique_ptr<Session> openSession(benchmark::State& state, const GeneratedSchool& s, RegisterKind kind) {
  auto session = std::make_unique<Session>();
  session->register_ = std::make_unique<registers::RegisterSession>(kind, session->stores, session->active,
                                                                    data::SchoolFiles(s.folder));
  auto loaded = session->register_->load();
  if (!loaded) state.SkipWithError(loaded.status().message().c_str());
  auto chosen = session->register_->selectSchool(0, kBusyDay);
  if (!chosen) state.SkipWithError(chosen.status().message().c_str());
  return session;
}

// One run per data set, named after it: BM_RosterRefresh/jet4-1000-200000.
void sizes(benchmark::internal::Benchmark* b) {
  for (size_t i = 0; i < schoolSizes().size(); ++i) b->Arg(static_cast<int64_t>(i));
  b->Unit(benchmark::kMillisecond);
}

void BM_OpenSchoolDatabase(benchmark::State& state) {
  auto* s = school(state);
  if (!s) return;
  for (auto _ : state) {
    auto store = data::MdbStore::open(s->path);
    if (!store) state.SkipWithError(store.status().message().c_str());
    benchmark::DoNotOptimize(store);
  }
}
BENCHMARK(BM_OpenSchoolDatabase)->Apply(sizes)->Unit(benchmark::kMicrosecond);

void BM_RosterRefresh(benchmark::State& state) {
  auto* s = school(state);
  if (!s) return;
  auto session = openSession(state, *s, RegisterKind::Lateness);
  for (auto _ : state) {
    auto view = session->register_->refresh(kBusyDay);
    if (!view) state.SkipWithError(view.status().message().c_str());
    benchmark::DoNotOptimize(view);
  }
  state.counters["recorded"] = static_cast<double>(session->register_->view().recorded.size());
}
BENCHMARK(BM_RosterRefresh)->Apply(sizes);

// Adding 30 ticked employees, then (untimed) removing them again so every run starts alike.
void BM_Add30(benchmark::State& state) {
  auto* s = school(state);
  if (!s) return;
  auto session = openSession(state, *s, RegisterKind::Lateness);
  const registers::DateBoxes day{"2", "2", "1446"};
  auto view = session->register_->refresh(day);
  if (!view || view->present.size() < 30) return state.SkipWithError("too few employees");
  std::vector<std::string> ticked(view->present.begin(), view->present.begin() + 30);
  for (auto _ : state) {
    auto added = session->register_->add(ticked, day, registers::EntryInput{0, "زحام", "0", "20"});
    if (!added || added->rowsWritten != 30) state.SkipWithError("add failed");
    state.PauseTiming();
    auto removed = session->register_->remove(ticked, day);
    if (!removed) state.SkipWithError(removed.status().message().c_str());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Add30)->Apply(sizes);

// Removing 30 recorded employees with the renumbering of their serials; the adds are untimed.
void BM_Remove30(benchmark::State& state) {
  auto* s = school(state);
  if (!s) return;
  auto session = openSession(state, *s, RegisterKind::Lateness);
  const registers::DateBoxes day{"3", "2", "1446"};
  auto view = session->register_->refresh(day);
  if (!view || view->present.size() < 30) return state.SkipWithError("too few employees");
  std::vector<std::string> ticked(view->present.begin(), view->present.begin() + 30);
  for (auto _ : state) {
    state.PauseTiming();
    auto added = session->register_->add(ticked, day, registers::EntryInput{0, "زحام", "0", "20"});
    if (!added) state.SkipWithError(added.status().message().c_str());
    state.ResumeTiming();
    auto removed = session->register_->remove(ticked, day);
    if (!removed || removed->rowsRemoved != 30) state.SkipWithError("remove failed");
  }
}
BENCHMARK(BM_Remove30)->Apply(sizes);

// Opening a history window's database and building the grid of the employee with 500 rows.
void BM_HistoryOf500Rows(benchmark::State& state) {
  auto* s = school(state);
  if (!s) return;
  auto session = openSession(state, *s, RegisterKind::Lateness);
  const auto& roster = session->register_->roster();
  reports::EmployeeHistory history(RegisterKind::Lateness, roster.names, roster.numbers);
  const std::string name = roster.names.front();
  for (auto _ : state) {
    auto store = data::MdbStore::open(s->path);
    if (!store) return state.SkipWithError(store.status().message().c_str());
    auto grid = history.build(store->get(), name);
    benchmark::DoNotOptimize(grid);
  }
}
BENCHMARK(BM_HistoryOf500Rows)->Apply(sizes);

// Prepares the read and runs it over the table, touching every value delivered; the rows read.
mdb::Result<size_t> countRows(const mdb::Table& table, const mdb::ReadRequest& request) {
  auto prepared = table.prepare(request);
  if (!prepared) return prepared.status();
  size_t rows = 0;
  mdb::Status scanned = table.scan(*prepared, [&](const mdb::Row& r) {
    benchmark::DoNotOptimize(r.values.data());
    ++rows;
    return true;
  });
  if (!scanned) return scanned;
  return rows;
}

// The engine reading every row and every column of the lateness table, from opening the file;
// items per second are rows per second, the figure set beside mdb-export's export of the table.
void BM_LatenessFullScan(benchmark::State& state) {
  auto* s = school(state);
  if (!s) return;
  size_t rows = 0;
  for (auto _ : state) {
    auto db = mdb::Database::open(s->path);
    if (!db) return state.SkipWithError(db.status().message().c_str());
    auto table = (*db)->table(data::tables::kLateness);
    if (!table) return state.SkipWithError(table.status().message().c_str());
    auto counted = countRows(*table, {});
    if (!counted) return state.SkipWithError(counted.status().message().c_str());
    rows = *counted;
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(static_cast<int64_t>(rows) * state.iterations());
}
BENCHMARK(BM_LatenessFullScan)->Apply(sizes);

// One read of the lateness table as the refresh makes it, on an open file: every row of the busy
// day, the employee number returned. The refresh is measured against this.
void BM_LatenessDayRead(benchmark::State& state) {
  auto* s = school(state);
  if (!s) return;
  auto db = mdb::Database::open(s->path);
  if (!db) return state.SkipWithError(db.status().message().c_str());
  auto table = (*db)->table(data::tables::kLateness);
  if (!table) return state.SkipWithError(table.status().message().c_str());
  size_t rows = 0;
  for (auto _ : state) {
    auto counted = countRows(*table, {{data::tables::kEmployeeNumber},
                                      {{"date1_d", int16_t{1}}, {"date1_m", int16_t{1}}, {"date1_y", int16_t{1445}}},
                                      0});
    if (!counted) return state.SkipWithError(counted.status().message().c_str());
    rows = *counted;
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_LatenessDayRead)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
