// Appending rows with the engine's writer: 10,000 rows in one transaction and in 10,000
// transactions (each one flushed to disk), into a table without indexes and into a table with a
// primary key and a text index (the Access-made TableIgnoreNulls1_temp, on a temporary copy).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "demo_drive.h"
#include "mdb/database_writer.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRows = 10000;
// The build has to define REGISTER_FIXTURES as a string naming the fixtures directory.
const std::string kIndexedSample = std::string(REGISTER_FIXTURES) + "/V2000/testIndexPropertiesV2000.mdb";
const char* kIndexedTable = "TableIgnoreNulls1_temp";

std::string tempPath(const char* name) {
  return (fs::temp_directory_path() / (std::string("register-write-bench-") + name + ".mdb")).string();
}

// A fresh file holding an empty table with the indexed table's two columns and no index.
mdb::Status freshPlainFile(const std::string& path) {
  // Iterations share one path, so the file left by the previous one goes first. A missing file is
  // no error here.
  fs::remove(path);
  mdb::write::TableSpec table{"Plain", {}};
  for (const char* name : {"row", "data"}) {
    mdb::write::ColumnSpec column;
    column.name = name;
    column.type = mdb::ColumnType::Text;
    column.size = 50;
    table.columns.push_back(column);
  }
  return demo::createDatabaseFile(path, false, {table});
}

mdb::Status freshIndexedFile(const std::string& path) {
  std::error_code error;
  fs::copy_file(kIndexedSample, path, fs::copy_options::overwrite_existing, error);
  if (error) return mdb::Status::error(mdb::ErrorCode::Io, kIndexedSample + ": " + error.message());
  // The copy can inherit a read-only mode from the sample, and the writer has to change it.
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, error);
  return mdb::Status::ok();
}

// Multiplying by 7919 modulo the prime 1000003 gives a different key for each i below the modulus,
// so the primary key sees no duplicates. Keys climb to r0997794 at i = 126, then wrap to r0005710
// at i = 127.
mdb::write::FieldValues row(int i) {
  char key[16], data[32];
  std::snprintf(key, sizeof key, "r%07d", (i * 7919) % 1000003);  // keys arrive out of order
  std::snprintf(data, sizeof data, "value %d", i);
  return {{"row", mdb::Value{std::string(key)}}, {"data", mdb::Value{std::string(data)}}};
}

void appendRows(benchmark::State& state, bool indexed, bool transactionPerRow) {
  if (indexed && !fs::exists(kIndexedSample)) return state.SkipWithError("Access-made sample files absent");
  const std::string path = tempPath(indexed ? "indexed" : "plain");
  const char* table = indexed ? kIndexedTable : "Plain";
  for (auto _ : state) {
    // Each iteration starts from a fresh file, and preparing it is kept out of the measured time.
    // Opening the writer, inserting and committing are all measured.
    state.PauseTiming();
    mdb::Status fresh = indexed ? freshIndexedFile(path) : freshPlainFile(path);
    if (!fresh.isOk()) return state.SkipWithError(fresh.message().c_str());
    state.ResumeTiming();
    auto writer = mdb::write::DatabaseWriter::open(path);
    if (!writer) return state.SkipWithError(writer.status().message().c_str());
    for (int i = 0; i < kRows; ++i) {
      auto added = (*writer)->insert(table, row(i));
      if (!added) return state.SkipWithError(added.status().message().c_str());
      if (transactionPerRow) {
        mdb::Status done = (*writer)->commit();
        if (!done.isOk()) return state.SkipWithError(done.message().c_str());
      }
    }
    // In single-transaction mode this commit is what writes all the rows; in the other mode each
    // row has already been committed in the loop.
    mdb::Status done = (*writer)->commit();
    if (!done.isOk()) return state.SkipWithError(done.message().c_str());
  }
  // The counter takes the rows of all iterations, 30,000 for three, and kIsRate divides them by
  // the measured time.
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(),
                                                benchmark::Counter::kIsRate);
  fs::remove(path);
}

// Argument 0 selects the plain table and 1 the indexed one.
void BM_Append10000InOneTransaction(benchmark::State& state) { appendRows(state, state.range(0) != 0, false); }
BENCHMARK(BM_Append10000InOneTransaction)
    ->ArgName("indexed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A single iteration already commits once per row, so it is not repeated.
void BM_Append10000InTenThousandTransactions(benchmark::State& state) { appendRows(state, state.range(0) != 0, true); }
BENCHMARK(BM_Append10000InTenThousandTransactions)
    ->ArgName("indexed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
