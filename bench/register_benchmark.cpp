// The register's hot paths on generated school files: opening a school database, the roster
// refresh that runs on every keystroke in a date box, adding and removing 30 ticked employees
// (one transaction each, durability included) and opening one employee's history.
//
// Files are generated once per size into a temporary folder with the engine's writer (Jet 4 or
// Jet 3), laid out like the demo schools. Sizes: employees x lateness rows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

#include "data/active_school.h"
#include "data/mdb_store.h"
#include "data/school_files.h"
#include "data/school_tables.h"
#include "demo_drive.h"
#include "mdb/write/database_writer.h"
#include "registers/register_session.h"
#include "reports/employee_history.h"

namespace {

namespace fs = std::filesystem;
using data::RegisterKind;
namespace t = data::tables;

// The employee with many rows, for the history window: 500 of the table's rows are his.
constexpr int kHistoryRows = 500;

// A date that has about employees / 30 late employees in the generated tables.
const registers::DateBoxes kBusyDay{"1", "1", "1445"};

struct GeneratedSchool {
  std::string folder;
  std::string path;
};

mdb::Status generate(const std::string& folder, bool jet3, int employees, int rows) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  data::SchoolFiles files(folder);
  demo::DemoSchoolLayout layout;
  layout.code = "1";
  layout.jet3 = jet3;
  layout.employeeNumberType = mdb::ColumnType::Long;
  layout.durationType = mdb::ColumnType::DateTime;
  auto path = files.schoolPath("1");
  if (!path) return path.status();
  MDB_TRY(demo::createDatabaseFile(*path, jet3, demo::schoolTables(layout)));
  auto writer = mdb::write::DatabaseWriter::open(*path);
  if (!writer) return writer.status();
  auto& w = **writer;
  auto ok = w.insert(t::kSchoolSettings, {{t::kAcademicYear, mdb::Value{std::string("1444-1445")}}});
  if (!ok) return ok.status();
  for (int e = 0; e < employees; ++e) {
    auto r = w.insert(t::kEmployees, {{t::kEmployeeNumber, mdb::Value{int32_t{1000 + e}}},
                                      {t::kName1, mdb::Value{std::string("موظف")}},
                                      {t::kName2, mdb::Value{std::to_string(e)}},
                                      {t::kName3, mdb::Value{std::string("بن")}},
                                      {t::kName4, mdb::Value{std::string("العائلة")}}});
    if (!r) return r.status();
  }
  std::map<int, int> serial;
  for (int k = 0; k < rows; ++k) {
    // The first employee gets the history rows, the others share the rest day by day.
    const int employee = k < kHistoryRows ? 0 : 1 + (k % (employees - 1));
    const int dayIndex = k < kHistoryRows ? k : (k - kHistoryRows) / (employees - 1) * 30 + (k % 30);
    const int16_t day = static_cast<int16_t>(dayIndex % 30 + 1);
    const int16_t month = static_cast<int16_t>(dayIndex / 30 % 12 + 1);
    const int16_t year = static_cast<int16_t>(1445 - dayIndex / 360);
    auto r = w.insert(t::kLateness, {{t::kEmployeeNumber, mdb::Value{std::to_string(1000 + employee)}},
                                     {t::kSerial, mdb::Value{static_cast<double>(++serial[employee])}},
                                     {"date1_d", mdb::Value{day}},
                                     {"date1_m", mdb::Value{month}},
                                     {"date1_y", mdb::Value{year}},
                                     {"alnow", mdb::Value{int16_t{1}}},
                                     {t::kDuration, mdb::Value{mdb::DateTime{2.0 + 20.0 / 1440}}},
                                     {"alsabab", mdb::Value{std::string("زحام")}},
                                     {t::kAcademicYear, mdb::Value{std::string("1444-1445")}}});
    if (!r) return r.status();
  }
  MDB_TRY(w.commit());
  // The registry names the one school.
  mdb::write::TableSpec registryTable{t::kSchools, {}};
  for (const char* name : {t::kSchoolName, t::kSchoolCode}) {
    mdb::write::ColumnSpec column;
    column.name = name;
    column.type = mdb::ColumnType::Text;
    column.size = 60;
    registryTable.columns.push_back(column);
  }
  MDB_TRY(demo::createDatabaseFile(files.registryPath(), false, {registryTable}));
  auto registry = mdb::write::DatabaseWriter::open(files.registryPath());
  if (!registry) return registry.status();
  auto r = (*registry)->insert(t::kSchools, {{t::kSchoolName, mdb::Value{std::string("مدرسة")}},
                                             {t::kSchoolCode, mdb::Value{std::string("1")}}});
  if (!r) return r.status();
  return (*registry)->commit();
}

// Generates (once per process and size) and returns the school; aborts the benchmark on failure.
const GeneratedSchool* school(benchmark::State& state, bool jet3, int employees, int rows) {
  static std::map<std::string, GeneratedSchool> made;
  const std::string key = std::string(jet3 ? "jet3" : "jet4") + "-" + std::to_string(employees) + "-" +
                          std::to_string(rows);
  auto it = made.find(key);
  if (it == made.end()) {
    const std::string folder = (fs::temp_directory_path() / ("register-bench-" + key)).string();
    mdb::Status st = generate(folder, jet3, employees, rows);
    if (!st.isOk()) {
      state.SkipWithError(st.message().c_str());
      return nullptr;
    }
    it = made.emplace(key, GeneratedSchool{folder, data::SchoolFiles(folder).schoolPath("1").value()}).first;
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

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"jet3", "employees", "rows"});
  for (int jet3 : {0, 1}) {
    b->Args({jet3, 100, 20000});
    b->Args({jet3, 1000, 20000});
    b->Args({jet3, 1000, 200000});
    b->Args({jet3, 5000, 200000});
  }
  b->Unit(benchmark::kMillisecond);
}

void BM_OpenSchoolDatabase(benchmark::State& state) {
  auto* s = school(state, state.range(0), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  if (!s) return;
  for (auto _ : state) {
    auto store = data::MdbStore::open(s->path);
    if (!store) state.SkipWithError(store.status().message().c_str());
    benchmark::DoNotOptimize(store);
  }
}
BENCHMARK(BM_OpenSchoolDatabase)->Apply(sizes)->Unit(benchmark::kMicrosecond);

void BM_RosterRefresh(benchmark::State& state) {
  auto* s = school(state, state.range(0), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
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
  auto* s = school(state, state.range(0), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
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
  auto* s = school(state, state.range(0), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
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
  auto* s = school(state, state.range(0), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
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

}  // namespace

BENCHMARK_MAIN();
