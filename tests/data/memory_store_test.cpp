/*
 * Exercises the store kept in memory: rows are appended, read back with select, and then updated
 * or removed by the ids that select returned. The fixture gives each test its own store with one
 * table, so no rows carry over. Later tests cover transactions, a write made to fail on purpose,
 * and the opener that hands out stores by path.
 */
#include "data/memory_store.h"

#include <gtest/gtest.h>

#include "data/text_rules.h"

namespace data {
namespace {

using mdb::ColumnType;
using mdb::Value;

class MemoryStoreTest : public ::testing::Test {
 protected:
  MemoryStoreTest() : store("/s/m1AREF.mdb") {
    // "n" takes at most 5 characters and "d" defaults to 0, while "x" has no default and stays
    // null when left out. The tests below rely on all three.
    store.addTable(
        "t",
        {{"n", ColumnType::Text, {}, 5}, {"d", ColumnType::Integer, Value{int16_t{0}}}, {"x", ColumnType::Double}});
  }
  // Reads through select, so inside a transaction it shows the changes made so far. Only one field
  // is asked for, so its value is at index 0.
  std::vector<std::string> column(const std::string& name) {
    auto rows = store.select({"t", {}, {name}});
    EXPECT_TRUE(rows.isOk());
    std::vector<std::string> out;
    for (auto& r : rows->rows) out.push_back(valueText(r.values[0]));
    return out;
  }
  MemoryStore store;
};

TEST_F(MemoryStoreTest, AppendsInStoreOrderWithDefaultsAndConversions) {
  ASSERT_TRUE(store.append("t", {{"n", Value{"a"}}, {"d", Value{"05"}}}).isOk());
  ASSERT_TRUE(store.append("t", {{"n", Value{"b"}}}).isOk());
  auto rows = store.select({"t", {}, {}});
  ASSERT_TRUE(rows.isOk());
  EXPECT_EQ(rows->columns, (std::vector<std::string>{"n", "d", "x"}));
  ASSERT_EQ(rows->rows.size(), 2u);
  EXPECT_EQ(rows->at(0, "d"), Value{int16_t{5}});
  EXPECT_EQ(rows->at(1, "d"), Value{int16_t{0}});  // the default
  EXPECT_TRUE(mdb::isNull(rows->at(1, "x")));
  // Asking a result for a column it does not have gives null, whereas naming an unknown field in a
  // query is an error.
  EXPECT_TRUE(mdb::isNull(rows->at(1, "missing")));
}

TEST_F(MemoryStoreTest, FiltersProjectsAndSkipsDeletedRowsKeepingOrder) {
  for (const char* n : {"a", "b", "c", "d"})
    ASSERT_TRUE(store.append("t", {{"n", Value{n}}, {"d", Value{int16_t{1}}}}).isOk());
  // Taken before the changes below: rows[1] is "b", and its id is used again at the end to try a
  // second removal.
  auto all = store.select({"t", {}, {}});
  ASSERT_TRUE(store.remove("t", all->rows[1].id).isOk());
  ASSERT_TRUE(store.append("t", {{"n", Value{"e"}}, {"d", Value{int16_t{2}}}}).isOk());
  // "e" comes after "d" and does not take the place "b" left.
  EXPECT_EQ(column("n"), (std::vector<std::string>{"a", "c", "d", "e"}));
  auto ones = store.select({"t", {{"d", Value{1.0}}}, {"n"}});
  ASSERT_TRUE(ones.isOk());
  // a, c and d hold 1 and e holds 2. The Double 1.0 matches the Integer 1, as the text "1" does in
  // the next query.
  EXPECT_EQ(ones->rows.size(), 3u);
  // Both conditions must hold: "d" alone would match three rows, and "n" narrows them to one.
  auto c = store.select({"t", {{"n", Value{"c"}}, {"d", Value{"1"}}}, {"n"}});
  ASSERT_EQ(c->rows.size(), 1u);
  ASSERT_TRUE(store.update("t", c->rows[0].id, {{"x", Value{"2.5"}}}).isOk());
  auto again = store.select({"t", {{"x", Value{2.5}}}, {}});
  ASSERT_EQ(again->rows.size(), 1u);
  EXPECT_EQ(again->at(0, "n"), Value{"c"});
  EXPECT_FALSE(store.remove("t", all->rows[1].id).isOk()) << "a deleted row cannot be deleted again";
}

TEST_F(MemoryStoreTest, RefusesUnknownNamesBadValuesAndTooLongTexts) {
  EXPECT_EQ(store.select({"nope", {}, {}}).status().code(), mdb::ErrorCode::NotFound);
  EXPECT_EQ(store.select({"t", {{"nope", Value{1.0}}}, {}}).status().code(), mdb::ErrorCode::NotFound);
  EXPECT_EQ(store.append("t", {{"nope", Value{1.0}}}).status().code(), mdb::ErrorCode::NotFound);
  EXPECT_EQ(store.append("t", {{"d", Value{"x"}}}).status().code(), mdb::ErrorCode::InvalidArgument);
  EXPECT_EQ(store.append("t", {{"n", Value{"abcdef"}}}).status().code(), mdb::ErrorCode::InvalidArgument);
  // Five letters take ten bytes in UTF-8, so a limit of 5 counted in bytes would refuse this text.
  EXPECT_TRUE(store.append("t", {{"n", Value{"أبجده"}}}).isOk()) << "length counts characters, not bytes";
  // Only the last append left a row; the refused ones before it added nothing.
  EXPECT_EQ(column("n").size(), 1u);
  EXPECT_EQ(store.fieldType("t", "d").value(), ColumnType::Integer);
  EXPECT_FALSE(store.fieldType("t", "nope").isOk());
}

TEST_F(MemoryStoreTest, RollbackRestoresEveryChangeOfTheTransaction) {
  ASSERT_TRUE(store.append("t", {{"n", Value{"a"}}}).isOk());
  ASSERT_TRUE(store.append("t", {{"n", Value{"b"}}}).isOk());
  ASSERT_TRUE(store.begin().isOk());
  EXPECT_FALSE(store.begin().isOk()) << "no nesting";
  auto rows = store.select({"t", {}, {}});
  ASSERT_TRUE(store.remove("t", rows->rows[0].id).isOk());
  ASSERT_TRUE(store.update("t", rows->rows[1].id, {{"n", Value{"B"}}}).isOk());
  ASSERT_TRUE(store.append("t", {{"n", Value{"c"}}}).isOk());
  // "a" was removed, "b" rewritten as "B" and "c" added, so the rollback below has one change of
  // each sort to undo.
  EXPECT_EQ(column("n"), (std::vector<std::string>{"B", "c"})) << "changes are visible inside";
  ASSERT_TRUE(store.rollback().isOk());
  EXPECT_EQ(column("n"), (std::vector<std::string>{"a", "b"}));
  ASSERT_TRUE(store.begin().isOk());
  ASSERT_TRUE(store.append("t", {{"n", Value{"c"}}}).isOk());
  ASSERT_TRUE(store.commit().isOk());
  // The commit closed the transaction, so there is nothing left to roll back.
  EXPECT_FALSE(store.rollback().isOk());
  EXPECT_EQ(column("n"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(MemoryStoreTest, TheNthWriteFailsAndChangesNothing) {
  // Writes are numbered from 1: "a" is the first and passes, "b" is the second and fails.
  store.failWriteNumber(2);
  EXPECT_TRUE(store.append("t", {{"n", Value{"a"}}}).isOk());
  auto failed = store.append("t", {{"n", Value{"b"}}});
  ASSERT_FALSE(failed.isOk());
  EXPECT_EQ(failed.status().code(), mdb::ErrorCode::Io);
  EXPECT_NE(failed.status().message().find("/s/m1AREF.mdb"), std::string::npos);
  EXPECT_TRUE(store.append("t", {{"n", Value{"c"}}}).isOk()) << "only the n-th write fails";
  EXPECT_EQ(column("n"), (std::vector<std::string>{"a", "c"}));
  // The failed write is not counted: "a" and "c" make 2.
  EXPECT_EQ(store.writeCount(), 2);
}

TEST(MemoryStoreOpener, OpensTheSameStoreByPathAndKnowsWhichFilesExist) {
  MemoryStoreOpener opener;
  auto made = opener.create("/z/REP3.mdb");
  EXPECT_TRUE(opener.fileExists("/z/REP3.mdb"));
  // Paths are compared with their letter case, unlike table and field names.
  EXPECT_FALSE(opener.fileExists("/z/rep3.mdb"));
  auto a = opener.open("/z/REP3.mdb");
  ASSERT_TRUE(a.isOk());
  EXPECT_EQ(a->get(), made.get());
  auto missing = opener.open("/z/m9AREF.mdb");
  ASSERT_FALSE(missing.isOk());
  EXPECT_EQ(missing.status().code(), mdb::ErrorCode::NotFound);
  EXPECT_NE(missing.status().message().find("/z/m9AREF.mdb"), std::string::npos);
  // The attempt is counted even though it failed.
  EXPECT_EQ(opener.openCount("/z/m9AREF.mdb"), 1);
}

}  // namespace
}  // namespace data
