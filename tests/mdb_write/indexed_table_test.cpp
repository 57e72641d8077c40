// Tables with indexes, written through the index code: after appends, rewrites and deletes the
// index checker re-derives every entry from the rows, and the integrity check and mdbtools agree.
#include <gtest/gtest.h>

#include <set>

#include "mdb/database.h"
#include "mdb/database_writer.h"
#include "mdb/index/index_checker.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

// The table needs a Long or Text column that is not an automatic number, because the test finds
// its rows again through one.
struct IndexedCase {
  const char* file;
  const char* table;
};

class IndexedTable : public ::testing::TestWithParam<IndexedCase> {};

// A value unique to row i for every column type an index can cover.
std::optional<Value> valueFor(const WritableColumn& c, int i) {
  // The result must depend on nothing but the column and i: the test calls this once to fill a row
  // and again to build the condition that finds it.
  switch (c.type) {
    case ColumnType::Boolean: return Value(i % 2 == 0);
    // Stays within a byte by starting over: i = 250 gives 0 again.
    case ColumnType::Byte: return Value(uint8_t(i % 250));
    // Falls as i rises, so these keys reach an index in descending order while Long keys arrive
    // ascending.
    case ColumnType::Integer: return Value(int16_t(20000 - i));
    case ColumnType::Long: return Value(int32_t(1000000 + i * 3));
    case ColumnType::Currency: return Value(Currency{int64_t(i) * 7777});
    case ColumnType::Single: return Value(float(i) + 0.5f);
    case ColumnType::Double: return Value(i * 1.25);
    case ColumnType::DateTime: return Value(DateTime{40000.0 + i});
    case ColumnType::Text:
      // Adding 100000 gives six digits for each i the test uses, so i = 8 becomes "w100008" in a
      // wide column and text order follows row order.
      return Value(std::string("w") +
                   std::to_string(100000 + i).substr(0, std::max<size_t>(1, std::min<size_t>(c.size, 7))));
    case ColumnType::Memo: return Value(std::string("memo ") + std::to_string(i));
    default: return std::nullopt;
  }
}

TEST_P(IndexedTable, IndexesFollowEveryWrite) {
  const IndexedCase& c = GetParam();
  auto source = testing::fixture(c.file);
  if (!source) GTEST_SKIP() << "Access-made sample files are absent";
  testing::TempCopy copy(*source);
  size_t before = 0;
  std::set<std::string> knownProblems;  // some samples come with leftovers of the tools that made them
  {
    auto db = Database::open(copy.path());
    ASSERT_TRUE(db.isOk());
    before = (*db)->table(c.table)->storedRowCount();
    auto report = (*db)->check();
    ASSERT_TRUE(report.isOk());
    // The baseline for the final check, which reports only problems that are not in this set.
    knownProblems.insert(report->problems.begin(), report->problems.end());
  }
  std::vector<int32_t> added;
  {
    auto w = DatabaseWriter::open(copy.path());
    ASSERT_TRUE(w.isOk());
    auto cols = (*w)->columns(c.table);
    ASSERT_TRUE(cols.isOk());
    std::string key;  // a column to find rows by
    for (int i = 0; i < 400; ++i) {
      FieldValues v;
      for (const auto& col : *cols) {
        // Automatic numbers are left to the writer. Columns whose type valueFor does not cover are
        // left out of the insert too.
        if (col.autoNumber) continue;
        if (auto value = valueFor(col, i)) v.emplace_back(col.name, *value);
      }
      auto r = (*w)->insert(c.table, v);
      ASSERT_TRUE(r.isOk()) << "row " << i << ": " << r.status().message();
    }
    ASSERT_TRUE((*w)->commit().isOk());
    // Rewrite and delete rows found by a Long or Text column of the new rows.
    const WritableColumn* by = nullptr;
    // There is no break, so the last suitable column wins. The pointer refers into cols, which
    // must outlive it.
    for (const auto& col : *cols)
      if (!col.autoNumber && (col.type == ColumnType::Long || col.type == ColumnType::Text)) by = &col;
    ASSERT_NE(by, nullptr);
    // Removes i = 0, 8, 16 up to 392, which is 50 rows.
    for (int i = 0; i < 400; i += 8) {
      auto n = (*w)->remove(c.table, {Condition{by->name, *valueFor(*by, i)}});
      ASSERT_TRUE(n.isOk()) << n.status().message();
      EXPECT_GE(*n, 1u);
    }
    // Starting at 1 keeps these 50 rows apart from the deleted ones, so each condition still has
    // its row to find.
    for (int i = 1; i < 400; i += 8) {
      // The search column is left out of the rewrite. Where the table has no other Text or Memo
      // column the set stays empty and no update is made.
      FieldValues set;
      for (const auto& col : *cols)
        if (!col.autoNumber && col.name != by->name && (col.type == ColumnType::Text || col.type == ColumnType::Memo))
          set.emplace_back(col.name, Value(std::string("z") + std::to_string(i)));
      if (set.empty()) continue;
      auto n = (*w)->update(c.table, {Condition{by->name, *valueFor(*by, i)}}, set);
      ASSERT_TRUE(n.isOk()) << n.status().message();
    }
    ASSERT_TRUE((*w)->commit().isOk());
  }
  auto db = Database::open(copy.path());
  ASSERT_TRUE(db.isOk());
  auto t = (*db)->table(c.table);
  ASSERT_TRUE(t.isOk());
  // This also bounds the deletes above, which accept one or more matches each: removing any extra
  // row would break the total.
  EXPECT_EQ(t->storedRowCount(), before + 400 - 50);
  auto indexReport = index::IndexChecker::checkTable(*t);
  ASSERT_TRUE(indexReport.isOk()) << indexReport.status().message();
  for (const auto& p : indexReport->problems) ADD_FAILURE() << "index: " << p;
  // An empty problem list means little if no index was checked.
  EXPECT_GT(indexReport->indexesChecked, 0u);
  auto report = (*db)->check();
  ASSERT_TRUE(report.isOk());
  for (const auto& p : report->problems)
    if (!knownProblems.count(p)) ADD_FAILURE() << "check, new since our writes: " << p;
  if (!testing::haveMdbTools()) GTEST_SKIP() << "mdbtools is not installed";
  EXPECT_EQ(testing::mdbExport(copy.path(), c.table).size(), before + 400 - 50);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, IndexedTable,
                         ::testing::Values(IndexedCase{"V2000/bigIndexTestV2000.mdb", "Table1"},
                                           IndexedCase{"V2000/compIndexTestV2000.mdb", "Table1"},
                                           IndexedCase{"V2000/testV2000.mdb", "Table1"},
                                           IndexedCase{"V1997/compIndexTestV1997.mdb", "Table1"},
                                           IndexedCase{"V1997/testV1997.mdb", "Table1"}),
                         [](const auto& info) {
                           // Drops the six characters of the folder, such as "V1997/", and the
                           // four of ".mdb", so "V1997/testV1997.mdb" becomes "testV1997". A new
                           // fixture needs a folder name of the same length.
                           std::string f = info.param.file;
                           return f.substr(6, f.size() - 10);
                         });

}  // namespace
}  // namespace mdb::write
