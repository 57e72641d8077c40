// Reads with a one-of condition (a column equal to any of several values): on a table written in
// both formats, each case gives the rows it names, in store order, and exactly the rows that the
// equality reads of its values give together.
#include <gtest/gtest.h>

#include <set>

#include "mdb/database.h"
#include "mdb/database_creator.h"
#include "mdb/database_writer.h"
#include "mdb/table_creator.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

using testing::column;
using testing::TempCopy;

// Row k has key k. Latin texts are stored compressed on Jet 4, Arabic ones as plain UCS-2.
void writeTable(const std::string& path, bool jet4) {
  ASSERT_TRUE(createDatabase(path, NewDatabase{jet4, 1256}).isOk());
  auto w = DatabaseWriter::open(path);
  ASSERT_TRUE(w.isOk()) << w.status().message();
  TableSpec table;
  table.name = "t";
  table.columns = {column("k", ColumnType::Long), column("txt", ColumnType::Text, 30), column("num", ColumnType::Long),
                   column("note", ColumnType::Memo)};
  ASSERT_TRUE(createTable(**w, table).isOk());
  const Value null;
  // Each row lists txt, num and note. Rows 0, 1 and 5 hold different texts that all read as the
  // number 12, and rows 2 and 6 differ only in case, so exact and converted comparisons give
  // different keys.
  const std::vector<std::vector<Value>> rows = {
      {std::string("12"), int32_t{12}, std::string("12")},
      {std::string("012"), int32_t{7}, std::string("abc")},
      {std::string("abc"), null, null},
      {std::string("عربي"), int32_t{-5}, std::string("عربي")},
      {null, int32_t{0}, std::string("x")},
      {std::string(" 12 "), int32_t{12}, std::string("y")},
      {std::string("ABC"), int32_t{3}, std::string("عربي abc")},
      {std::string("عربي abc"), int32_t{1000}, null},
  };
  for (size_t k = 0; k < rows.size(); ++k) {
    // Rows go in by ascending k, which is why the expected key lists below are ascending when they
    // check store order.
    auto done = (*w)->insert(
        "t", {{"k", Value{static_cast<int32_t>(k)}}, {"txt", rows[k][0]}, {"num", rows[k][1]}, {"note", rows[k][2]}});
    ASSERT_TRUE(done.isOk()) << done.status().message();
  }
  ASSERT_TRUE((*w)->commit().isOk());
}

// A failed read gives an empty list, just like a read without matches, so the main loop asserts
// the status first. The key is values[0] because the requests in this test ask for k alone.
std::vector<int32_t> keysOf(const Result<std::vector<Row>>& rows) {
  std::vector<int32_t> keys;
  if (rows) {
    for (const Row& r : *rows) keys.push_back(std::get<int32_t>(r.values[0]));
  }
  return keys;
}

// The parameter is the jet4 flag handed to writeTable.
class OneOfReadTest : public ::testing::TestWithParam<bool> {};

TEST_P(OneOfReadTest, RowsEqualToAnyValueInStoreOrder) {
  TempCopy dir;
  const std::string path = dir.dir() + "/oneof.mdb";
  writeTable(path, GetParam());
  auto db = Database::open(path);
  ASSERT_TRUE(db) << db.status().message();
  auto table = (*db)->table("t");
  ASSERT_TRUE(table) << table.status().message();

  const Value null;
  struct Case {
    const char* what;
    std::vector<Condition> where;
    std::vector<OneOfCondition> oneOf;
    std::vector<int32_t> keys;
  };
  // Conditions of both kinds must all hold, while the values within one one-of are alternatives.
  // In the case with two one-ofs, txt equal to 12 gives rows 0, 1 and 5, num equal to 7 or 3 gives
  // rows 1 and 6, and only row 1 is in both. In the equality case, num 12 leaves rows 0 and 5, and
  // of these only row 5 has a listed text.
  const std::vector<Case> cases = {
      {"texts, compressed and plain", {}, {{"txt", {std::string("عربي"), std::string("abc")}}}, {2, 3}},
      {"a text with both kinds of character", {}, {{"txt", {std::string("عربي abc")}}}, {7}},
      {"texts are exact: case, blanks, leading zeros", {}, {{"txt", {std::string("Abc"), std::string("12 ")}}}, {}},
      {"text column and a number: stored texts converted", {}, {{"txt", {int32_t{12}}}}, {0, 1, 5}},
      {"text column and texts and numbers mixed", {}, {{"txt", {std::string("ABC"), 12.0}}}, {0, 1, 5, 6}},
      {"numeric column and numbers of any type", {}, {{"num", {int16_t{7}, 12.0, int32_t{99}}}}, {0, 1, 5}},
      {"numeric column and texts holding numbers", {}, {{"num", {std::string(" 3 "), std::string("3x")}}}, {6}},
      {"zero and minus zero", {}, {{"num", {-0.0}}}, {4}},
      {"NULL values match nothing, not even NULL",
       {},
       {
           {"num", {null}},
       },
       {}},
      {"NULL among values", {}, {{"txt", {null, std::string("abc")}}}, {2}},
      {"no values: no rows", {}, {{"txt", {}}}, {}},
      {"a value twice gives its rows once", {}, {{"num", {12.0, int32_t{12}}}}, {0, 5}},
      {"memo column", {}, {{"note", {std::string("abc"), std::string("عربي")}}}, {1, 3}},
      {"with an equality condition", {{"num", int32_t{12}}}, {{"txt", {std::string(" 12 "), std::string("abc")}}}, {5}},
      {"two one-of conditions", {}, {{"txt", {int32_t{12}}}, {"num", {int32_t{7}, int32_t{3}}}}, {1}},
      {"column names without regard to case", {}, {{"TXT", {std::string("abc")}}}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadRequest request{{"k"}, c.where, 0, c.oneOf};
    auto rows = table->read(request);
    ASSERT_TRUE(rows) << rows.status().message();
    // Comparing vectors also catches a wrong order or a row returned twice, which the set
    // comparison further down cannot see.
    EXPECT_EQ(keysOf(rows), c.keys);
    // The union below stands for a single one-of; with two, the rows would be an intersection of
    // unions.
    if (c.oneOf.size() != 1) continue;
    // The same rows as the equality reads of the values, together.
    std::set<int32_t> together;
    // With an empty value list this loop does not run, so the union is empty, as the expected keys
    // are.
    for (const Value& v : c.oneOf[0].values) {
      std::vector<Condition> where = c.where;
      where.push_back({c.oneOf[0].column, v});
      // The set absorbs overlaps: 12.0 and the integer 12 each find rows 0 and 5, and together
      // they still give just those two.
      for (int32_t k : keysOf(table->read({{"k"}, where, 0}))) together.insert(k);
    }
    EXPECT_EQ(std::set<int32_t>(c.keys.begin(), c.keys.end()), together);
  }
  // An unknown column in a one-of must be an error, not an empty result, or a misspelled name
  // would look like a search without matches.
  auto missing = table->read({{"k"}, {}, 0, {{"nope", {int32_t{1}}}}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.status().code(), ErrorCode::NotFound);
}

// Runs the whole case table once per format; the lambda puts the format's name into the test name
// in place of an index.
INSTANTIATE_TEST_SUITE_P(Formats, OneOfReadTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Jet4" : "Jet3"; });

}  // namespace
}  // namespace mdb::write
