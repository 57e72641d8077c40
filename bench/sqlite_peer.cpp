// SQLite as the peer of the register's hot paths, on the same rows: each generated school's
// employee and lateness tables are read through our engine and loaded into a SQLite file beside
// it (once, without and with an index on the employee number), and the same work is timed there:
//   open           open the file and read its schema
//   refresh_each   the roster, then one equality lookup per employee on the day (the lookups a
//                  per-employee refresh makes)
//   refresh_day    the roster, then one query for every row of the day (what our refresh does)
//   add30          per employee a count of his rows and an insert, one transaction, synchronous=FULL
//   remove30       per employee the day's row deleted and his serials renumbered twice, one transaction
//   history500     open, then every column of the 500 rows of one employee
//   full_scan      open, then every column of every row (items per second = rows per second)
//
// Names: sqlite/<figure>/<data set>/<noindex|index>. The data sets are $REGISTER_BENCH_SIZES, as
// for bench_register; the SQLite data depend only on employees and rows, so a Jet 3 and a Jet 4
// set of one size share them and the peer runs once for both.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/school_tables.h"
#include "generated_school.h"
#include "mdb/database.h"

namespace {

namespace fs = std::filesystem;
namespace t = data::tables;
using bench::SchoolSize;

// The day the 30 employees are added on, and removed from: no generated row is on it.
constexpr int kAddDay = 2, kAddMonth = 2, kAddYear = 1446;
// A day of the generated rows with about employees / 30 rows.
constexpr int kBusyDay = 1, kBusyMonth = 1, kBusyYear = 1445;

// Without an index each lookup scans the table; a figure needing more row visits than this takes
// tens of seconds per run and is left out (said so on standard error).
constexpr double kMostRowVisits = 2.5e7;

struct Connection {
  sqlite3* db = nullptr;
  ~Connection() { sqlite3_close_v2(db); }
};

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) error_ = sqlite3_errmsg(db);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  const std::string& error() const { return error_; }
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  std::string error_;
};

bool exec(sqlite3* db, const char* sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  if (error != nullptr) *error = message != nullptr ? message : "sqlite3_exec failed";
  sqlite3_free(message);
  return false;
}

const char* sqlType(mdb::ColumnType type) {
  switch (type) {
    case mdb::ColumnType::Text:
    case mdb::ColumnType::Memo: return "TEXT";
    case mdb::ColumnType::Boolean:
    case mdb::ColumnType::Byte:
    case mdb::ColumnType::Integer:
    case mdb::ColumnType::Long: return "INTEGER";
    default: return "REAL";
  }
}

void bind(sqlite3_stmt* stmt, int at, const mdb::Value& value) {
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::string>) {
          sqlite3_bind_text(stmt, at, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        } else if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, uint8_t> || std::is_same_v<V, int16_t> ||
                             std::is_same_v<V, int32_t>) {
          sqlite3_bind_int(stmt, at, static_cast<int>(v));
        } else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>) {
          sqlite3_bind_double(stmt, at, static_cast<double>(v));
        } else if constexpr (std::is_same_v<V, mdb::DateTime>) {
          sqlite3_bind_double(stmt, at, v.days);
        } else if constexpr (std::is_same_v<V, mdb::Currency>) {
          sqlite3_bind_int64(stmt, at, v.scaled);
        } else {
          sqlite3_bind_null(stmt, at);
        }
      },
      value);
}

// Copies one table of the school database, every row and column, into the SQLite file.
std::string copyTable(const mdb::Database& school, sqlite3* db, const char* name) {
  auto table = school.table(name);
  if (!table) return table.status().message();
  std::string create = std::string("CREATE TABLE ") + name + " (";
  std::string insert = std::string("INSERT INTO ") + name + " VALUES (";
  const auto& columns = table->columns();
  for (size_t i = 0; i < columns.size(); ++i) {
    create += (i ? ", " : "") + columns[i].name + " " + sqlType(columns[i].type);
    insert += i ? ", ?" : "?";
  }
  std::string error;
  if (!exec(db, (create + ")").c_str(), &error)) return error;
  Statement statement(db, (insert + ")").c_str());
  if (!statement.error().empty()) return statement.error();
  auto prepared = table->prepare({});
  if (!prepared) return prepared.status().message();
  mdb::Status scanned = table->scan(*prepared, [&](const mdb::Row& row) {
    for (size_t i = 0; i < row.values.size(); ++i) bind(statement.get(), static_cast<int>(i + 1), row.values[i]);
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
      error = sqlite3_errmsg(db);
      return false;
    }
    statement.reset();
    return true;
  });
  if (!error.empty()) return error;
  return scanned ? std::string() : scanned.message();
}

std::string sqlitePath(const SchoolSize& size, bool indexed) {
  return bench::generatedDataRoot() + "/sqlite-" + std::to_string(size.employees) + "-" + std::to_string(size.rows) +
         (indexed ? "-index" : "-noindex") + ".sqlite";
}

// Makes the SQLite file of the size unless it is there; returns an error message or "".
std::string ensureSqlite(const SchoolSize& size, bool indexed) {
  const std::string path = sqlitePath(size, indexed);
  if (fs::exists(path)) return {};
  auto folder = bench::ensureSchool(size);
  if (!folder) return folder.status().message();
  auto school = mdb::Database::open(bench::schoolDatabase(size));
  if (!school) return school.status().message();
  // Built under another name and renamed, so an interrupted load never passes for a finished one.
  const std::string partial = path + ".partial";
  fs::remove(partial);
  Connection c;
  if (sqlite3_open(partial.c_str(), &c.db) != SQLITE_OK) return sqlite3_errmsg(c.db);
  std::string error;
  if (!exec(c.db, "PRAGMA synchronous=OFF; BEGIN", &error)) return error;
  for (const char* name : {t::kEmployees, t::kLateness}) {
    error = copyTable(**school, c.db, name);
    if (!error.empty()) return error;
  }
  if (indexed && !exec(c.db, "CREATE INDEX em_takhir_numberh ON em_takhir (numberh)", &error)) return error;
  if (!exec(c.db, "COMMIT", &error)) return error;
  sqlite3_close_v2(c.db);
  c.db = nullptr;
  fs::rename(partial, path);
  return {};
}

bool openPeer(benchmark::State& state, Connection& c, const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &c.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(c.db));
    return false;
  }
  std::string error;
  // Durability as our commits have it: the journal and the file are synced at every commit.
  if (!exec(c.db, "PRAGMA synchronous=FULL", &error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  return true;
}

void readAllColumns(sqlite3_stmt* stmt) {
  const int n = sqlite3_column_count(stmt);
  for (int i = 0; i < n; ++i) {
    if (sqlite3_column_type(stmt, i) == SQLITE_TEXT) {
      benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
    } else {
      benchmark::DoNotOptimize(sqlite3_column_double(stmt, i));
    }
  }
}

struct RosterEntry {
  std::string number;
  std::string name;
};

std::vector<RosterEntry> readRoster(sqlite3* db) {
  std::vector<RosterEntry> roster;
  Statement s(db, "SELECT numberh, name1, name2, name3, name4 FROM em_empolyee");
  while (sqlite3_step(s.get()) == SQLITE_ROW) {
    RosterEntry e{reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)), {}};
    for (int i = 1; i <= 4; ++i) {
      const auto* part = sqlite3_column_text(s.get(), i);
      if (part != nullptr) e.name += (i > 1 ? " " : "") + std::string(reinterpret_cast<const char*>(part));
    }
    roster.push_back(std::move(e));
  }
  return roster;
}

void BM_Open(benchmark::State& state, std::string path) {
  for (auto _ : state) {
    Connection c;
    if (sqlite3_open_v2(path.c_str(), &c.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      return state.SkipWithError(sqlite3_errmsg(c.db));
    Statement schema(c.db, "SELECT numberh FROM em_takhir LIMIT 0");  // reads the schema
    if (!schema.error().empty()) return state.SkipWithError(schema.error().c_str());
  }
}

void BM_RefreshEach(benchmark::State& state, std::string path) {
  Connection c;
  if (!openPeer(state, c, path)) return;
  size_t recorded = 0;
  for (auto _ : state) {
    auto roster = readRoster(c.db);
    Statement lookup(
        c.db, "SELECT 1 FROM em_takhir WHERE numberh = ? AND date1_d = ? AND date1_m = ? AND date1_y = ? LIMIT 1");
    recorded = 0;
    for (const RosterEntry& e : roster) {
      sqlite3_bind_text(lookup.get(), 1, e.number.data(), static_cast<int>(e.number.size()), SQLITE_STATIC);
      sqlite3_bind_int(lookup.get(), 2, kBusyDay);
      sqlite3_bind_int(lookup.get(), 3, kBusyMonth);
      sqlite3_bind_int(lookup.get(), 4, kBusyYear);
      if (sqlite3_step(lookup.get()) == SQLITE_ROW) ++recorded;
      lookup.reset();
    }
    benchmark::DoNotOptimize(recorded);
  }
  state.counters["recorded"] = static_cast<double>(recorded);
}

void BM_RefreshDay(benchmark::State& state, std::string path) {
  Connection c;
  if (!openPeer(state, c, path)) return;
  size_t recorded = 0;
  for (auto _ : state) {
    auto roster = readRoster(c.db);
    Statement day(c.db, "SELECT numberh FROM em_takhir WHERE date1_d = ? AND date1_m = ? AND date1_y = ?");
    sqlite3_bind_int(day.get(), 1, kBusyDay);
    sqlite3_bind_int(day.get(), 2, kBusyMonth);
    sqlite3_bind_int(day.get(), 3, kBusyYear);
    std::set<std::string> numbers;
    while (sqlite3_step(day.get()) == SQLITE_ROW)
      numbers.insert(reinterpret_cast<const char*>(sqlite3_column_text(day.get(), 0)));
    recorded = 0;
    for (const RosterEntry& e : roster) recorded += numbers.count(e.number);
    benchmark::DoNotOptimize(recorded);
  }
  state.counters["recorded"] = static_cast<double>(recorded);
}

// The 30 employees after the history's owner: 1001 ... 1030.
std::vector<std::string> thirtyEmployees() {
  std::vector<std::string> numbers;
  for (int e = 1; e <= 30; ++e) numbers.push_back(std::to_string(1000 + e));
  return numbers;
}

bool addThirty(sqlite3* db, std::string* error) {
  if (!exec(db, "BEGIN", error)) return false;
  Statement count(db, "SELECT count(*) FROM em_takhir WHERE numberh = ?");
  Statement insert(db,
                   "INSERT INTO em_takhir (numberh, mosalsal, date1_d, date1_m, date1_y, alnow, almodah, alsabab, "
                   "aamderasi) VALUES (?, ?, ?, ?, ?, 0, ?, ?, '1444-1445')");
  for (const std::string& number : thirtyEmployees()) {
    sqlite3_bind_text(count.get(), 1, number.data(), static_cast<int>(number.size()), SQLITE_STATIC);
    if (sqlite3_step(count.get()) != SQLITE_ROW) return *error = sqlite3_errmsg(db), false;
    const int serial = sqlite3_column_int(count.get(), 0) + 1;
    count.reset();
    sqlite3_bind_text(insert.get(), 1, number.data(), static_cast<int>(number.size()), SQLITE_STATIC);
    sqlite3_bind_double(insert.get(), 2, serial);
    sqlite3_bind_int(insert.get(), 3, kAddDay);
    sqlite3_bind_int(insert.get(), 4, kAddMonth);
    sqlite3_bind_int(insert.get(), 5, kAddYear);
    sqlite3_bind_double(insert.get(), 6, 20.0 / 1440);
    sqlite3_bind_text(insert.get(), 7, "زحام", -1, SQLITE_STATIC);
    if (sqlite3_step(insert.get()) != SQLITE_DONE) return *error = sqlite3_errmsg(db), false;
    insert.reset();
  }
  return exec(db, "COMMIT", error);
}

// Renumbers the employee's rows first, first + 1, ... in the order the table returns them.
bool numberRows(sqlite3* db, const std::string& number, int first, std::string* error) {
  std::vector<sqlite3_int64> rows;
  {
    Statement select(db, "SELECT rowid FROM em_takhir WHERE numberh = ?");
    sqlite3_bind_text(select.get(), 1, number.data(), static_cast<int>(number.size()), SQLITE_STATIC);
    while (sqlite3_step(select.get()) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(select.get(), 0));
  }
  Statement update(db, "UPDATE em_takhir SET mosalsal = ? WHERE rowid = ?");
  int n = first;
  for (sqlite3_int64 row : rows) {
    sqlite3_bind_double(update.get(), 1, n++);
    sqlite3_bind_int64(update.get(), 2, row);
    if (sqlite3_step(update.get()) != SQLITE_DONE) return *error = sqlite3_errmsg(db), false;
    update.reset();
  }
  return true;
}

bool removeThirty(sqlite3* db, std::string* error) {
  if (!exec(db, "BEGIN", error)) return false;
  Statement find(
      db, "SELECT rowid FROM em_takhir WHERE numberh = ? AND date1_d = ? AND date1_m = ? AND date1_y = ? LIMIT 1");
  Statement erase(db, "DELETE FROM em_takhir WHERE rowid = ?");
  for (const std::string& number : thirtyEmployees()) {
    sqlite3_bind_text(find.get(), 1, number.data(), static_cast<int>(number.size()), SQLITE_STATIC);
    sqlite3_bind_int(find.get(), 2, kAddDay);
    sqlite3_bind_int(find.get(), 3, kAddMonth);
    sqlite3_bind_int(find.get(), 4, kAddYear);
    const bool found = sqlite3_step(find.get()) == SQLITE_ROW;
    const sqlite3_int64 row = found ? sqlite3_column_int64(find.get(), 0) : 0;
    find.reset();
    if (!found) continue;
    sqlite3_bind_int64(erase.get(), 1, row);
    if (sqlite3_step(erase.get()) != SQLITE_DONE) return *error = sqlite3_errmsg(db), false;
    erase.reset();
    if (!numberRows(db, number, 1001, error) || !numberRows(db, number, 1, error)) return false;
  }
  return exec(db, "COMMIT", error);
}

void BM_Add30(benchmark::State& state, std::string path) {
  Connection c;
  if (!openPeer(state, c, path)) return;
  std::string error;
  for (auto _ : state) {
    if (!addThirty(c.db, &error)) return state.SkipWithError(error.c_str());
    state.PauseTiming();
    bool removed = removeThirty(c.db, &error);
    state.ResumeTiming();
    if (!removed) return state.SkipWithError(error.c_str());
  }
}

void BM_Remove30(benchmark::State& state, std::string path) {
  Connection c;
  if (!openPeer(state, c, path)) return;
  std::string error;
  for (auto _ : state) {
    state.PauseTiming();
    bool added = addThirty(c.db, &error);
    state.ResumeTiming();
    if (!added) return state.SkipWithError(error.c_str());
    if (!removeThirty(c.db, &error)) return state.SkipWithError(error.c_str());
  }
}

void BM_History500(benchmark::State& state, std::string path) {
  size_t rows = 0;
  for (auto _ : state) {
    Connection c;
    if (!openPeer(state, c, path)) return;
    Statement history(c.db, "SELECT * FROM em_takhir WHERE numberh = ?");
    sqlite3_bind_text(history.get(), 1, bench::kHistoryEmployee, -1, SQLITE_STATIC);
    rows = 0;
    while (sqlite3_step(history.get()) == SQLITE_ROW) {
      readAllColumns(history.get());
      ++rows;
    }
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_FullScan(benchmark::State& state, std::string path) {
  size_t rows = 0;
  for (auto _ : state) {
    Connection c;
    if (!openPeer(state, c, path)) return;
    Statement all(c.db, "SELECT * FROM em_takhir");
    rows = 0;
    while (sqlite3_step(all.get()) == SQLITE_ROW) {
      readAllColumns(all.get());
      ++rows;
    }
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(static_cast<int64_t>(rows) * state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::vector<SchoolSize> sizes = bench::parseSchoolSizes(
      std::getenv("REGISTER_BENCH_SIZES"),
      {{false, 100, 20000}, {false, 1000, 20000}, {false, 1000, 200000}, {false, 5000, 200000}});
  std::set<std::string> done;
  for (const SchoolSize& size : sizes) {
    const std::string shape = std::to_string(size.employees) + "-" + std::to_string(size.rows);
    if (!done.insert(shape).second) continue;
    for (bool indexed : {false, true}) {
      const std::string error = ensureSqlite(size, indexed);
      if (!error.empty()) {
        std::fprintf(stderr, "sqlite peer %s: %s\n", shape.c_str(), error.c_str());
        return 1;
      }
      const std::string path = sqlitePath(size, indexed);
      const std::string tail = "/" + shape + (indexed ? "/index" : "/noindex");
      auto ms = benchmark::kMillisecond;
      benchmark::RegisterBenchmark(("sqlite/open" + tail).c_str(), BM_Open, path)->Unit(benchmark::kMicrosecond);
      // Without the index every lookup scans the table: the per-employee refresh once per employee,
      // add 30 once per employee, remove 30 three times per employee.
      auto affordable = [&](const char* figure, double scans) {
        const double visits = scans * size.rows;
        if (indexed || visits <= kMostRowVisits) return true;
        std::fprintf(stderr, "sqlite/%s%s left out: %.0f row visits\n", figure, tail.c_str(), visits);
        return false;
      };
      if (affordable("refresh_each", size.employees)) {
        auto* each = benchmark::RegisterBenchmark(("sqlite/refresh_each" + tail).c_str(), BM_RefreshEach, path);
        each->Unit(ms);
        if (!indexed) each->Iterations(1);
      }
      benchmark::RegisterBenchmark(("sqlite/refresh_day" + tail).c_str(), BM_RefreshDay, path)->Unit(ms);
      if (affordable("add30", 30))
        benchmark::RegisterBenchmark(("sqlite/add30" + tail).c_str(), BM_Add30, path)->Unit(ms);
      if (affordable("remove30", 90))
        benchmark::RegisterBenchmark(("sqlite/remove30" + tail).c_str(), BM_Remove30, path)->Unit(ms);
      benchmark::RegisterBenchmark(("sqlite/history500" + tail).c_str(), BM_History500, path)->Unit(ms);
      benchmark::RegisterBenchmark(("sqlite/full_scan" + tail).c_str(), BM_FullScan, path)->Unit(ms);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
