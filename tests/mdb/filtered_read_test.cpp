// Filtered reads: a projection plus equality conditions, compared the way Jet compares them, and
// RowIds that lead back to the same row.
#include <gtest/gtest.h>

#include "fixture_files.h"
#include "mdb/database.h"

namespace {

// One filter and the number of rows it must leave. Conditions in the same list must all hold for a
// row to count.
struct Case {
  const char* what;
  std::vector<mdb::Condition> where;
  size_t expectedRows;
};

// Only the row count is compared. The ASSERT ends this helper at the first read that fails, so
// later cases of that list are not run, but control returns to the calling test, which carries on.
void expectCounts(const mdb::Table& table, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // The final 0 sets no limit on the rows returned; a case below expects 510 of them.
    auto rows = table.read({{}, c.where, 0});
    ASSERT_TRUE(rows) << c.what << ": " << rows.status().message();
    EXPECT_EQ(rows->size(), c.expectedRows) << c.what;
  }
}

TEST(FilteredRead, TextExactAndNumbersWhateverTheirType) {
  SKIP_WITHOUT_FIXTURES();
  // The same 512-row table in both formats: CD_AGENTE Long, RS_AGENTE and DC_AGENTE Text.
  for (const char* file : {"V1997/compIndexTestV1997.mdb", "V2000/compIndexTestV2000.mdb"}) {
    // Both files run the same cases, so the trace is what tells a failure in one format from the
    // other.
    SCOPED_TRACE(file);
    auto db = mdb::Database::open(mdbtest::fixture(file));
    ASSERT_TRUE(db);
    auto table = (*db)->table("Table1");
    ASSERT_TRUE(table);
    // The counts for DC_AGENTE account for the whole table: 510 rows of "def", one "ddd" and one
    // "efg" make 512. A Long column is compared by numeric value, so 990, 990.0 and " 990 " find
    // the same single row, while 990.5 is not rounded to fit and "990x" is not cut down to its
    // digits.
    const std::vector<Case> cases = {
        {"text equal", {{"DC_AGENTE", std::string("ddd")}}, 1},
        {"text is case-sensitive", {{"DC_AGENTE", std::string("DDD")}}, 0},
        {"text has no trailing-blank slack", {{"DC_AGENTE", std::string("ddd ")}}, 0},
        {"text common value", {{"DC_AGENTE", std::string("def")}}, 510},
        {"Long = int32", {{"CD_AGENTE", int32_t{990}}}, 1},
        {"Long = double", {{"CD_AGENTE", 990.0}}, 1},
        {"Long = int16", {{"CD_AGENTE", int16_t{990}}}, 1},
        {"Long = 990.5 matches nothing", {{"CD_AGENTE", 990.5}}, 0},
        {"Long = text holding the number", {{"CD_AGENTE", std::string(" 990 ")}}, 1},
        {"Long = text that is no number", {{"CD_AGENTE", std::string("990x")}}, 0},
        {"NULL equals nothing", {{"CD_AGENTE", mdb::Value{}}}, 0},
        {"both conditions", {{"CD_AGENTE", int32_t{990}}, {"DC_AGENTE", std::string("def")}}, 1},
        {"conditions that exclude each other", {{"CD_AGENTE", int32_t{990}}, {"DC_AGENTE", std::string("ddd")}}, 0},
        {"column names without regard to case", {{"dc_agente", std::string("efg")}}, 1},
    };
    expectCounts(*table, cases);
  }
}

TEST(FilteredRead, TextHoldingDigitsComparedWithANumber) {
  SKIP_WITHOUT_FIXTURES();
  // Table15.name holds "1" .. "52" as text; data holds letters, digits and signs.
  auto db = mdb::Database::open(mdbtest::fixture("V1997/testIndexCodesV1997.mdb"));
  ASSERT_TRUE(db);
  auto table = (*db)->table("Table15");
  ASSERT_TRUE(table);
  // The type of the condition's value decides the comparison. A number is matched against the
  // number the text spells, so 12 and 12.0 both find "12"; a text is matched character for
  // character, so "012" finds nothing. Texts in data that spell no number simply fail to match and
  // raise no error.
  const std::vector<Case> cases = {
      {"text = number", {{"name", int16_t{12}}}, 1},
      {"text = double", {{"name", 12.0}}, 1},
      {"text = text is exact", {{"name", std::string("12")}}, 1},
      {"leading zero is another text", {{"name", std::string("012")}}, 0},
      {"digits among letters: only the numeric texts can match", {{"data", int32_t{7}}}, 1},
      {"zero", {{"data", 0.0}}, 1},
  };
  expectCounts(*table, cases);
  // The condition column need not be in the projection: name selects the row, and only data comes
  // back. The row found holds "7", so it is the one the case data = 7 counted above.
  auto rows = table->read({{"data"}, {{"name", int32_t{15}}}, 0});
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(std::get<std::string>(rows->at(0).values[0]), "7");
}

TEST(FilteredRead, ProjectionOrderLimitAndRowIds) {
  SKIP_WITHOUT_FIXTURES();
  auto db = mdb::Database::open(mdbtest::fixture("V2000/compIndexTestV2000.mdb"));
  ASSERT_TRUE(db);
  auto table = (*db)->table("Table1");
  ASSERT_TRUE(table);
  auto all = table->read();
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 512u);

  // The projection reverses the table's order of these two columns, and the limit of 3 stops well
  // short of the 512 rows. The comparison with the unfiltered read below relies on the table's
  // first three rows all having "abc" in RS_AGENTE.
  auto prepared = table->prepare({{"DC_AGENTE", "CD_AGENTE"}, {{"RS_AGENTE", std::string("abc")}}, 3});
  ASSERT_TRUE(prepared);
  EXPECT_EQ(prepared->columnNames(), (std::vector<std::string>{"DC_AGENTE", "CD_AGENTE"}));
  auto some = table->read(*prepared);
  ASSERT_TRUE(some);
  ASSERT_EQ(some->size(), 3u);
  for (size_t i = 0; i < some->size(); ++i) {
    // Store order is the same whether or not a filter runs.
    EXPECT_EQ(some->at(i).id, all->at(i).id);
    // Values come back in the order the projection names them. DC_AGENTE was asked for first and
    // is value 2 of a full row; CD_AGENTE was asked for second and is value 0.
    EXPECT_EQ(some->at(i).values[0], all->at(i).values[2]);
    EXPECT_EQ(some->at(i).values[1], all->at(i).values[0]);
  }
  // Every RowId reads back the row it came with.
  for (size_t i = 0; i < all->size(); i += 97) {
    // The step of 97 samples rows 0, 97, 194, 291, 388 and 485, spread over the whole table.
    auto one = table->readRow(all->at(i).id);
    ASSERT_TRUE(one) << one.status().message();
    EXPECT_EQ(one->values, all->at(i).values);
  }
  // The page is a real one of this table, so it is the row number 250 alone that must be refused.
  auto bad = table->readRow(mdb::RowId{all->front().id.page, 250});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.status().code(), mdb::ErrorCode::NotFound);
  // Column names are resolved while preparing, so an unknown one fails here, before any row is
  // read.
  auto unknown = table->prepare({{"NoSuchColumn"}, {}, 0});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.status().code(), mdb::ErrorCode::NotFound);
}

// The data layer opens a table per action; a read prepared once must serve every opening of the
// same table, and only that table.
TEST(FilteredRead, PreparedReadOutlivesTheTableObjectItCameFrom) {
  SKIP_WITHOUT_FIXTURES();
  auto db = mdb::Database::open(mdbtest::fixture("V2000/indexTestV2000.mdb"));
  ASSERT_TRUE(db);
  mdb::PreparedRead prepared;
  {
    auto first = (*db)->table("Table1");
    ASSERT_TRUE(first);
    auto p = first->prepare({{"data"}, {{"otherfk2", int32_t{11}}}, 0});
    ASSERT_TRUE(p);
    // The prepared read is moved out of the block because both p and the table object it came from
    // are destroyed at the closing brace.
    prepared = std::move(p.value());
  }
  auto again = (*db)->table("Table1");
  ASSERT_TRUE(again);
  auto rows = again->read(prepared);
  ASSERT_TRUE(rows) << rows.status().message();
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ(std::get<std::string>(rows->at(0).values[0]), "baz11");
  EXPECT_EQ(std::get<std::string>(rows->at(1).values[0]), "baz11-2");
  // Table2 belongs to the same open database, so the refusal has to come from the table's identity
  // and not from the file's.
  auto other = (*db)->table("Table2");
  ASSERT_TRUE(other);
  auto refused = other->read(prepared);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.status().code(), mdb::ErrorCode::InvalidArgument);
  // A default-constructed PreparedRead was never prepared by a table, and reading with it must
  // give an error, not an empty result.
  mdb::PreparedRead empty;
  EXPECT_FALSE(again->read(empty));
}

TEST(FilteredRead, OverflowRowsAreReadWhereTheirHeaderRowStands) {
  SKIP_WITHOUT_FIXTURES();
  for (const char* file : {"V1997/overflowTestV1997.mdb", "V2000/overflowTestV2000.mdb"}) {
    SCOPED_TRACE(file);
    auto db = mdb::Database::open(mdbtest::fixture(file));
    ASSERT_TRUE(db);
    auto table = (*db)->table("Table1");
    ASSERT_TRUE(table);
    auto rows = table->read({{"data1", "data3"}, {}, 0});
    ASSERT_TRUE(rows) << rows.status().message();
    std::vector<std::string> seen;
    // A null is turned into "" first, since std::get on a null value would throw instead of giving
    // a text.
    for (const auto& r : *rows) seen.push_back(mdb::isNull(r.values[1]) ? "" : std::get<std::string>(r.values[1]));
    // Rows 3 and 5 grew after they were written and now live on another page; the table's order
    // keeps them in the slots of their header rows.
    EXPECT_EQ(seen, (std::vector<std::string>{"", "row2col3", "row3col3", "row4col2", "row5col2", "row6col2", ""}));
    // This is one of the rows that moved, so its id must lead through the header row to the data
    // on the other page.
    auto found = table->read({{"data3"}, {{"data3", std::string("row3col3")}}, 0});
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1u);
    auto again = table->readRow(found->at(0).id);
    ASSERT_TRUE(again);
    // readRow returns the whole row, so the position comes from the table's columns; in the
    // projection above the same column was value 0.
    EXPECT_EQ(std::get<std::string>(again->values[table->columnIndex("data3")]), "row3col3");
  }
}

}  // namespace
