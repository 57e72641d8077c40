// Table scans through the engine: rows per second for a full read (every column decoded) and for
// a filtered read (3 equality conditions, one column returned), on the largest Access-made sample
// table and on generated lateness-like tables of 10,000 to 200,000 rows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>

#include "mdb/database.h"
#include "synthetic_database.h"

namespace {

const std::string kFixture = std::string(REGISTER_FIXTURES) + "/V2000/compIndexTestV2000.mdb";

std::unique_ptr<mdb::Database> openSynthetic(uint32_t rows) {
  static std::map<uint32_t, std::vector<uint8_t>> images;
  auto& img = images[rows];
  if (img.empty()) img = bench::makeSyntheticDatabase({1000, rows / 1000});
  auto db = mdb::Database::open(std::make_unique<mdb::MemoryFileBackend>(img, "synthetic.mdb", false));
  return db ? std::move(db.value()) : nullptr;
}

void scan(benchmark::State& state, const mdb::Table& table, const mdb::ReadRequest& request) {
  auto prepared = table.prepare(request);
  if (!prepared) {
    state.SkipWithError(prepared.status().message().c_str());
    return;
  }
  size_t rows = 0, scanned = 0;
  auto total = table.countRows();
  for (auto _ : state) {
    rows = 0;
    mdb::Status s = table.scan(*prepared, [&](const mdb::Row& r) {
      benchmark::DoNotOptimize(r.values.data());
      ++rows;
      return true;
    });
    if (!s) {
      state.SkipWithError(s.message().c_str());
      return;
    }
    scanned += total ? *total : 0;
  }
  state.counters["rows_matched"] = static_cast<double>(rows);
  state.SetItemsProcessed(static_cast<int64_t>(scanned));  // rows scanned per second
}

void BM_FixtureFullScan(benchmark::State& state) {
  if (!std::filesystem::exists(kFixture)) return state.SkipWithError("Access-made sample files not found");
  auto db = mdb::Database::open(kFixture);
  auto table = (*db)->table("Table1");
  scan(state, *table, {});
}
BENCHMARK(BM_FixtureFullScan);

void BM_FixtureFilteredScan(benchmark::State& state) {
  if (!std::filesystem::exists(kFixture)) return state.SkipWithError("Access-made sample files not found");
  auto db = mdb::Database::open(kFixture);
  auto table = (*db)->table("Table1");
  scan(state, *table,
       {{"CD_AGENTE"},
        {{"CD_AGENTE", int32_t{990}}, {"RS_AGENTE", std::string("abc")}, {"DC_AGENTE", std::string("def")}},
        0});
}
BENCHMARK(BM_FixtureFilteredScan);

void BM_SyntheticFullScan(benchmark::State& state) {
  auto db = openSynthetic(static_cast<uint32_t>(state.range(0)));
  if (!db) return state.SkipWithError("synthetic database did not open");
  auto table = db->table("em_takhir");
  scan(state, *table, {});
}
BENCHMARK(BM_SyntheticFullScan)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The register's question: one employee's rows on one day (text number + day + month).
void BM_SyntheticFilteredScan(benchmark::State& state) {
  auto db = openSynthetic(static_cast<uint32_t>(state.range(0)));
  if (!db) return state.SkipWithError("synthetic database did not open");
  auto table = db->table("em_takhir");
  scan(state, *table, {{"mosalsal"}, {{"numberh", std::string("123")}, {"date1_d", 5.0}, {"date1_m", int16_t{1}}}, 0});
}
BENCHMARK(BM_SyntheticFilteredScan)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The roster refresh's single pass: every row of one day, employee number returned.
void BM_SyntheticDayScan(benchmark::State& state) {
  auto db = openSynthetic(static_cast<uint32_t>(state.range(0)));
  if (!db) return state.SkipWithError("synthetic database did not open");
  auto table = db->table("em_takhir");
  scan(state, *table, {{"numberh"}, {{"date1_d", 5.0}, {"date1_m", 1.0}, {"date1_y", 1440.0}}, 0});
}
BENCHMARK(BM_SyntheticDayScan)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
