// A generated Jet 4 table of 20,000 rows (the benchmark's): its data pages are listed by a
// reference usage map, its text is compressed; counts, filters and the integrity check agree
// with how it was built. Needs no sample files.
#include <gtest/gtest.h>

#include "../../bench/synthetic_database.h"
#include "mdb/database.h"

namespace {

TEST(GeneratedTable, ReferenceMappedTableReadsAndFiltersExactly) {
  auto image = bench::makeSyntheticDatabase({100, 200});
  auto db = mdb::Database::open(std::make_unique<mdb::MemoryFileBackend>(image, "generated.mdb", false));
  ASSERT_TRUE(db) << db.status().message();
  auto table = (*db)->table("em_takhir");
  ASSERT_TRUE(table) << table.status().message();
  auto count = table->countRows();
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, 20000u);
  EXPECT_EQ(table->storedRowCount(), 20000u);

  struct Case {
    const char* what;
    std::vector<mdb::Condition> where;
    size_t rows;
  };
  const std::vector<Case> cases = {
      {"one employee", {{"numberh", std::string("17")}}, 200},
      {"one employee, number given as a number", {{"numberh", int32_t{17}}}, 200},
      {"one day", {{"date1_d", 5.0}, {"date1_m", int16_t{1}}, {"date1_y", std::string("1440")}}, 100},
      {"one employee on one day", {{"numberh", std::string("17")}, {"date1_d", 5.0}, {"date1_m", 1.0}}, 1},
      {"a number text that is no employee", {{"numberh", std::string("170")}}, 0},
  };
  for (const auto& c : cases) {
    auto rows = table->read({{"mosalsal"}, c.where, 0});
    ASSERT_TRUE(rows) << c.what << ": " << rows.status().message();
    EXPECT_EQ(rows->size(), c.rows) << c.what;
  }
  auto one = table->read(
      {{"mosalsal", "alsabab"}, {{"numberh", std::string("17")}, {"date1_d", 5.0}, {"date1_m", 1.0}}, 0});
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ(std::get<double>(one->at(0).values[0]), 5.0);
  EXPECT_EQ(std::get<std::string>(one->at(0).values[1]), "late bus");

  auto report = (*db)->check();
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->problems.empty()) << report->problems.front();
  EXPECT_EQ(report->rowsChecked, 20000u + 3u);  // and the catalog's three rows
}

}  // namespace
