// A Jet 3 table grown past what page 1's global usage map can describe (about 15,000 pages, some
// 400,000 short rows; here rows whose memo fills some thirty long-value pages each). The writer used to refuse the
// commit that crossed that line ("the row does not fit on its page"); the file must now take the rows, stay sound for
// the integrity check and read the same in mdbtools, and take more rows later.
#include <gtest/gtest.h>

#include <string>

#include "mdb/database.h"
#include "mdb/database_creator.h"
#include "mdb/database_writer.h"
#include "mdb/table_creator.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

using testing::TempCopy;

constexpr size_t kMemoLength = 60000;  // about thirty 2 KiB long-value pages

FieldValues bigRow(int n) {
  return {{"n", Value(int32_t(n))}, {"note", Value(std::string(kMemoLength, static_cast<char>('a' + n % 26)))}};
}

Status appendRows(const std::string& path, int from, int to) {
  auto w = DatabaseWriter::open(path);
  if (!w) return w.status();
  for (int i = from; i < to; ++i) {
    auto id = (*w)->insert("big", bigRow(i));
    if (!id) return id.status();
  }
  return (*w)->commit();
}

TEST(LargeTable, Jet3TableGrowsPastThePagesPageOneCanMap) {
  TempCopy dir;
  const std::string path = dir.dir() + "/big.mdb";
  ASSERT_TRUE(createDatabase(path, NewDatabase{false, 1256}).isOk());
  {
    auto w = DatabaseWriter::open(path);
    ASSERT_TRUE(w.isOk()) << w.status().message();
    TableSpec spec;
    spec.name = "big";
    spec.columns = {testing::column("n", ColumnType::Long), testing::column("note", ColumnType::Memo)};
    ASSERT_TRUE(createTable(**w, spec).isOk());
    ASSERT_TRUE((*w)->commit().isOk());
  }
  const int first = 540, more = 20;
  Status grown = appendRows(path, 0, first);
  ASSERT_TRUE(grown.isOk()) << grown.message();
  Status again = appendRows(path, first, first + more);  // a later writer, past the map's reach
  ASSERT_TRUE(again.isOk()) << again.message();

  auto db = Database::open(path);
  ASSERT_TRUE(db.isOk()) << db.status().message();
  EXPECT_GT((*db)->pageCount(), 16000u);
  auto table = (*db)->table("big");
  ASSERT_TRUE(table.isOk());
  EXPECT_EQ(table->storedRowCount(), static_cast<uint32_t>(first + more));
  auto last = table->read(ReadRequest{{"note"}, {{"n", Value(int32_t(first + more - 1))}}, 0});
  ASSERT_TRUE(last.isOk()) << last.status().message();
  ASSERT_EQ(last->size(), 1u);
  EXPECT_EQ(last->front().values[0], bigRow(first + more - 1)[1].second);
  auto report = (*db)->check();
  ASSERT_TRUE(report.isOk()) << report.status().message();
  EXPECT_GE(report->rowsChecked, static_cast<uint64_t>(first + more));  // the catalog's rows count too
  for (const auto& p : report->problems) ADD_FAILURE() << "check: " << p;

  if (!testing::haveMdbTools()) GTEST_SKIP() << "mdbtools is not installed";
  EXPECT_EQ(testing::run("mdb-export '" + path + "' big | wc -l"), std::to_string(first + more + 1) + "\n");
}

}  // namespace
}  // namespace mdb::write
