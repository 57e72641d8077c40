// Appending to tables Access made: the rows land where our reader, the engine's reader and
// mdbtools all find them, counters and maps follow, and the other tables are left alone.
#include <gtest/gtest.h>

#include "mdb/database.h"
#include "mdb/database_writer.h"
#include "mdb/write/format.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

using testing::fixture;
using testing::TempCopy;

// Every table's rows as the engine's reader sees them.
std::map<std::string, std::vector<std::vector<Value>>> readAll(const std::string& path) {
  // A table that cannot be opened or read records a failure and is skipped, so the others are
  // still compared. A table without rows gets no entry here.
  std::map<std::string, std::vector<std::vector<Value>>> out;
  auto db = Database::open(path);
  EXPECT_TRUE(db.isOk()) << db.status().message();
  if (!db) return out;
  for (const auto& name : (*db)->tableNames(true)) {
    auto t = (*db)->table(name);
    EXPECT_TRUE(t.isOk()) << name;
    if (!t) continue;
    auto rows = t->read();
    EXPECT_TRUE(rows.isOk()) << name << ": " << rows.status().message();
    if (!rows) continue;
    for (auto& r : *rows) out[name].push_back(r.values);
  }
  return out;
}

// The text carries its row and column, such as "r3 Name" for row 3, so a value that lands in the
// wrong place cannot match.
std::string textOf(int i, const std::string& column) { return "r" + std::to_string(i) + " " + column; }

struct AppendCase {
  const char* file;
  const char* table;
  int rows;
  const char* suffix;  // appended to every text: Arabic where the format can hold it
};

class AppendToAccessTable : public ::testing::TestWithParam<AppendCase> {};

TEST_P(AppendToAccessTable, ReadersAndMdbtoolsAgreeAndOtherTablesStayTheSame) {
  const AppendCase& c = GetParam();
  auto source = fixture(c.file);
  if (!source) GTEST_SKIP() << "Access-made sample files are absent";
  TempCopy copy(*source);
  auto before = readAll(copy.path());
  // Starts with the rows already there and grows with each insert, while before keeps its size,
  // which later marks the first appended row.
  std::vector<std::vector<Value>> expected = before[c.table];

  {
    // The writer lives only in this block, so it is gone before the file is opened again for
    // reading.
    auto w = DatabaseWriter::open(copy.path());
    ASSERT_TRUE(w.isOk()) << w.status().message();
    auto cols = (*w)->columns(c.table);
    ASSERT_TRUE(cols.isOk());
    for (int i = 0; i < c.rows; ++i) {
      FieldValues values;
      std::vector<Value> row;
      for (const auto& col : *cols) {
        Value v;
        // Other column types keep a null v. The Long values start below zero (-3, 4, 11), and
        // quarters such as 0.75 are exact in a double, so no rounding enters the comparison.
        if (col.type == ColumnType::Text) v = Value(textOf(i, col.name) + c.suffix);
        else if (col.type == ColumnType::Long) v = Value(int32_t(i * 7 - 3));
        else if (col.type == ColumnType::Double) v = Value(i / 4.0);
        // Rows 1, 6, 11 and so on are inserted with an empty value list. A column of another type
        // takes the else branch in every row.
        if (!isNull(v) && i % 5 != 1) {
          values.emplace_back(col.name, v);
        } else {
          // Every fifth row leaves its fields to the table: Access's literal default, else null.
          v = col.defaultValue ? *col.defaultValue : Value();
        }
        row.push_back(v);
      }
      auto r = (*w)->insert(c.table, values);
      ASSERT_TRUE(r.isOk()) << r.status().message();
      expected.push_back(row);
    }
    ASSERT_TRUE((*w)->commit().isOk());
  }

  auto after = readAll(copy.path());
  for (const auto& [name, rows] : before) {
    if (name != c.table) {
      EXPECT_EQ(after[name], rows) << "table " << name << " changed";
    }
  }
  // Rows are matched by position, so the sizes must agree before indexing, and appended rows must
  // come back after the old ones in insertion order.
  ASSERT_EQ(after[c.table].size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    for (size_t k = 0; k < expected[i].size(); ++k) {
      EXPECT_TRUE(isNull(expected[i][k]) ? isNull(after[c.table][i][k])
                                         : sameValue(after[c.table][i][k], expected[i][k]))
          << "row " << i << " column " << k << ": " << describeValue(after[c.table][i][k]) << " vs "
          << describeValue(expected[i][k]);
    }
  }

  auto db = Database::open(copy.path());
  ASSERT_TRUE(db.isOk());
  auto t = (*db)->table(c.table);
  ASSERT_TRUE(t.isOk());
  // Checked apart from the rows read, so a stored count that did not follow the inserts fails even
  // when the rows agree.
  EXPECT_EQ(t->storedRowCount(), expected.size());
  auto report = (*db)->check();
  ASSERT_TRUE(report.isOk()) << report.status().message();
  for (const auto& p : report->problems) ADD_FAILURE() << "check: " << p;

  // Skips only the mdbtools comparison; the checks above have already run and their failures
  // stand.
  if (!testing::haveMdbTools()) GTEST_SKIP() << "mdbtools is not installed";
  auto exported = testing::mdbExport(copy.path(), c.table);
  ASSERT_EQ(exported.size(), expected.size());
  auto cols = t->columns();
  for (size_t i = before[c.table].size(); i < expected.size(); ++i)
    for (size_t k = 0; k < cols.size(); ++k) {
      const Value& v = expected[i][k];
      if (isNull(v)) {
        EXPECT_EQ(exported[i][k], "<NULL>") << "row " << i;
      } else if (auto s = std::get_if<std::string>(&v)) {
        EXPECT_EQ(exported[i][k], *s) << "row " << i;
      } else if (auto n = std::get_if<int32_t>(&v)) {
        // Compared as numbers, so it does not matter whether the export writes 4 or 4.00.
        EXPECT_EQ(std::stod(exported[i][k]), *n) << "row " << i;
      } else if (auto d = std::get_if<double>(&v)) {
        EXPECT_DOUBLE_EQ(std::stod(exported[i][k]), *d) << "row " << i;
      }
    }
}

// The test name drops the six characters of the folder, keeps the next ten and adds the index:
// overflowTe0 and overflowTe1 differ only by that index. GoogleTest names allow no dot, so a file
// name needs at least ten characters before its extension.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, AppendToAccessTable,
    ::testing::Values(AppendCase{"V2000/overflowTestV2000.mdb", "Table1", 600, " نص عربي"},  // a deleted column
                      AppendCase{"V1997/overflowTestV1997.mdb", "Table1", 400, " long enough text"},  // jump tables
                      AppendCase{"V2000/testPromotionV2000.mdb", "jobDB1", 700, " عربي"},
                      AppendCase{"V2000/delTestV2000.mdb", "Table", 50, ""}),
    [](const auto& info) { return std::string(info.param.file).substr(6, 10) + std::to_string(info.index); });

}  // namespace
}  // namespace mdb::write
