// Every table of every Access-made sample file, system tables included, reads without error, and
// the integrity check agrees with what we know of each file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "fixture_files.h"
#include "mdb/database.h"
#include "mdb/jet_version.h"
#include "mdb/value_format.h"

namespace {

std::string baseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

TEST(FixtureRead, EveryTableOfEveryFileReadsWholeAndCountsMatch) {
  SKIP_WITHOUT_FIXTURES();
  auto files = mdbtest::fixtureFiles();
  ASSERT_GE(files.size(), 27u) << "sample files missing from " << mdbtest::fixtureRoot();
  size_t tables = 0, rows = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file);
    auto db = mdb::Database::open(file);
    ASSERT_TRUE(db) << db.status().message();
    const bool jet3 = std::filesystem::path(file).parent_path().filename() == "V1997";
    EXPECT_EQ((*db)->version(), jet3 ? mdb::JetVersion::Jet3 : mdb::JetVersion::Jet4);
    EXPECT_EQ((*db)->pageSize(), jet3 ? 2048u : 4096u);
    ASSERT_FALSE((*db)->tableNames(true).empty());
    for (const auto& name : (*db)->tableNames(true)) {
      SCOPED_TRACE(name);
      auto table = (*db)->table(name);
      ASSERT_TRUE(table) << table.status().message();
      auto all = table->read();
      ASSERT_TRUE(all) << all.status().message();
      auto counted = table->countRows();
      ASSERT_TRUE(counted) << counted.status().message();
      EXPECT_EQ(*counted, all->size());
      for (const auto& row : *all) ASSERT_EQ(row.values.size(), table->columns().size());
      ++tables;
      rows += all->size();
    }
  }
  EXPECT_GT(tables, 200u);
  EXPECT_GT(rows, 4000u);
}

// The files Access left sound check clean. Three sample files were changed by other tools after
// Access made them; the check must name exactly what is wrong with them.
TEST(FixtureRead, IntegrityCheckPassesEveryFileAsAccessLeftIt) {
  SKIP_WITHOUT_FIXTURES();
  // What Access left in these files, noted and not counted as damage: counts it does not keep for
  // two system tables, and in testV2000 / testRefGlobalV2000 a dropped table (two definition pages
  // and 663 long-value pages no live row reaches) and one page of type 9.
  const std::map<std::string, std::vector<std::string>> expectedNotes = {
      {"queryTestV2000.mdb", {"table MSysQueries: the definition counts 82 rows, the table holds 90"}},
      {"testV2000.mdb",
       {"table MSysACEs: the definition counts 61 rows, the table holds 64", "663 page(s) no map lists",
        "long-value page no live value reaches", "table definition no catalog row names (322, 707)", "type 9"}},
      {"testRefGlobalV2000.mdb",
       {"table MSysACEs: the definition counts 61 rows, the table holds 64", "663 page(s) no map lists",
        "long-value page no live value reaches", "table definition no catalog row names (322, 707)", "type 9"}},
  };
  uint64_t inlineValues = 0, singleRow = 0, chained = 0;
  for (const auto& file : mdbtest::fixtureFiles()) {
    SCOPED_TRACE(file);
    auto db = mdb::Database::open(file);
    ASSERT_TRUE(db) << db.status().message();
    auto report = (*db)->check();
    ASSERT_TRUE(report) << report.status().message();
    EXPECT_EQ(report->pages, (*db)->pageCount());
    inlineValues += report->longValuesInline;
    singleRow += report->longValuesSingleRow;
    chained += report->longValuesChained;
    EXPECT_TRUE(report->problems.empty()) << report->problems.front();
    auto expected = expectedNotes.find(baseName(file));
    if (expected == expectedNotes.end()) {
      EXPECT_TRUE(report->notes.empty()) << report->notes.front();
      continue;
    }
    for (const auto& text : expected->second) {
      bool found = false;
      for (const auto& n : report->notes) found |= n.find(text) != std::string::npos;
      EXPECT_TRUE(found) << "expected a note containing: " << text;
    }
  }
  // The samples hold long values in all three forms, so each reading path ran on real data.
  EXPECT_GT(inlineValues, 0u);
  EXPECT_GT(singleRow, 0u);
  EXPECT_GT(chained, 0u);
}

TEST(FixtureRead, HeaderFactsAndCatalog) {
  SKIP_WITHOUT_FIXTURES();
  auto db = mdb::Database::open(mdbtest::fixture("V2000/testV2000.mdb"));
  ASSERT_TRUE(db) << db.status().message();
  EXPECT_EQ((*db)->codePage(), 1252);
  EXPECT_EQ((*db)->sortOrder(), 1033);
  EXPECT_EQ((*db)->tableNames(), (std::vector<std::string>{"Table1", "Table2", "Table3", "Table4"}));
  auto system = (*db)->tableNames(true);
  EXPECT_NE(std::find(system.begin(), system.end(), "MSysObjects"), system.end());
  // Names are matched without regard to case, as Access does.
  auto lower = (*db)->table("table1");
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower->name(), "Table1");
  auto missing = (*db)->table("NoSuchTable");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.status().code(), mdb::ErrorCode::NotFound);
  EXPECT_NE(missing.status().message().find("testV2000.mdb"), std::string::npos);
}

// One row of every fixed type, read back exactly as Access stored it.
TEST(FixtureRead, EveryFixedTypeOfOneRow) {
  SKIP_WITHOUT_FIXTURES();
  for (const char* file : {"V1997/testV1997.mdb", "V2000/testV2000.mdb"}) {
    SCOPED_TRACE(file);
    auto db = mdb::Database::open(mdbtest::fixture(file));
    ASSERT_TRUE(db) << db.status().message();
    auto table = (*db)->table("Table1");
    ASSERT_TRUE(table);
    auto rows = table->read();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    // The Jet 3 file holds the two rows in the other store order.
    const auto& full = std::get<std::string>(rows->at(0).values[0]) == "abcdefg" ? rows->at(0) : rows->at(1);
    const auto& empty = &full == &rows->at(0) ? rows->at(1) : rows->at(0);
    const auto& v = full.values;
    ASSERT_EQ(v.size(), 9u);
    EXPECT_EQ(std::get<std::string>(v[0]), "abcdefg");
    EXPECT_EQ(std::get<std::string>(v[1]), "hijklmnop");
    EXPECT_EQ(std::get<uint8_t>(v[2]), 2);
    EXPECT_EQ(std::get<int16_t>(v[3]), 222);
    EXPECT_EQ(std::get<int32_t>(v[4]), 333333333);
    EXPECT_EQ(std::get<double>(v[5]), 444.555);
    EXPECT_EQ(mdb::formatDateTime(std::get<mdb::DateTime>(v[6])), "1974-09-21 00:00:00");
    EXPECT_EQ(std::get<mdb::Currency>(v[7]).scaled, 35000);
    EXPECT_EQ(std::get<bool>(v[8]), true);
    EXPECT_EQ(std::get<bool>(empty.values[8]), false);
    EXPECT_EQ(std::get<std::string>(empty.values[0]), "a");
  }
}

// Columns deleted after rows were written: the rows still carry the deleted columns' bytes and
// offsets, so live columns must be found by their own numbers, never by position.
TEST(FixtureRead, DeletedColumnsLeaveGapsThatRowsStillCarry) {
  SKIP_WITHOUT_FIXTURES();
  auto db = mdb::Database::open(mdbtest::fixture("V2000/delColTestV2000.mdb"));
  ASSERT_TRUE(db);
  auto table = (*db)->table("Table1");
  ASSERT_TRUE(table);
  std::vector<uint16_t> numbers;
  for (const auto& c : table->columns()) numbers.push_back(c.number);
  EXPECT_EQ(numbers, (std::vector<uint16_t>{0, 2, 3, 5}));
  auto rows = table->read();
  ASSERT_TRUE(rows) << rows.status().message();
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ(std::get<int32_t>(rows->at(1).values[0]), 3);
  EXPECT_EQ(std::get<int32_t>(rows->at(1).values[1]), 5);
  EXPECT_EQ(std::get<std::string>(rows->at(1).values[2]), "bar");
  EXPECT_EQ(std::get<std::string>(rows->at(1).values[3]), "bar2");
}

// Numeric (decimal) columns: sign byte and a 128-bit magnitude stored most significant word first.
TEST(FixtureRead, NumericColumns) {
  SKIP_WITHOUT_FIXTURES();
  auto db = mdb::Database::open(mdbtest::fixture("V2000/fixedNumericTestV2000.mdb"));
  ASSERT_TRUE(db);
  auto table = (*db)->table("test");
  ASSERT_TRUE(table);
  auto rows = table->read({{"col2", "col6", "col7"}, {}, 1});
  ASSERT_TRUE(rows) << rows.status().message();
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(mdb::formatNumeric(std::get<mdb::Numeric>(rows->at(0).values[0])), "1");
  EXPECT_EQ(mdb::formatNumeric(std::get<mdb::Numeric>(rows->at(0).values[1])), "-1");
  EXPECT_EQ(mdb::formatNumeric(std::get<mdb::Numeric>(rows->at(0).values[2])), "1");
}

}  // namespace

// The column-type table against what Access recorded: every table of every sample file opens (the
// reader refuses a type code the table lacks), and a column of a fixed type stored in the fixed
// area records the length the table gives. A wrong row of the table (a size, a type left out)
// shows here first.
TEST(FixtureRead, EveryColumnAccessWroteMatchesTheColumnTypeTable) {
  SKIP_WITHOUT_FIXTURES();
  std::map<std::string, size_t> seen;
  for (const auto& file : mdbtest::fixtureFiles()) {
    auto db = mdb::Database::open(file);
    ASSERT_TRUE(db) << db.status().message();
    for (const auto& name : (*db)->tableNames(true)) {
      auto table = (*db)->table(name);
      ASSERT_TRUE(table) << table.status().message();
      for (const mdb::ColumnInfo& c : table->columns()) {
        SCOPED_TRACE(baseName(file) + " " + name + "." + c.name);
        const mdb::ColumnTypeFacts& facts = mdb::factsOf(c.type);
        // Access may keep a fixed type in the variable part, and Binary of a set size in the
        // fixed part (its own system tables do both).
        if (c.fixedLength && facts.definedLength != 0) {
          EXPECT_EQ(c.length, facts.definedLength);
        }
        ++seen[std::string(facts.name)];
      }
    }
  }
  // The samples hold every type but the undocumented one; each must have been compared.
  for (const mdb::ColumnTypeFacts& f : mdb::kColumnTypes)
    if (f.type != mdb::ColumnType::Unknown11) {
      EXPECT_GT(seen[std::string(f.name)], 0u) << f.name;
    }
}
