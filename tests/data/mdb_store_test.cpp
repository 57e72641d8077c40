#include "data/mdb_store.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "data/text_rules.h"

namespace data {
namespace {

// Access-made sample files beside the project; absent in a user's own clone.
std::string fixture(const std::string& name) { return std::string(REGISTER_FIXTURES) + "/" + name; }

class MdbStoreTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    path = fixture(GetParam());
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "sample file absent: " << path;
    auto opened = opener.open(path);
    ASSERT_TRUE(opened.isOk()) << opened.status().message();
    store = *opened;
  }
  std::string path;
  MdbStoreOpener opener;
  std::shared_ptr<Store> store;
};

TEST_P(MdbStoreTest, ReadsRowsInStoreOrderWithConditionsAndProjection) {
  auto all = store->select({"Table1", {}, {}});
  ASSERT_TRUE(all.isOk()) << all.status().message();
  ASSERT_EQ(all->rows.size(), 2u);
  EXPECT_EQ(all->columns.front(), "A");
  // Store order is the file's own (the Access 97 file holds the two rows the other way round,
  // as mdb-export shows too).
  size_t full = std::string(GetParam()).find("1997") != std::string::npos ? 1 : 0;
  EXPECT_EQ(all->at(full, "A"), mdb::Value{"abcdefg"});
  EXPECT_EQ(valueText(all->at(full, "E")), "333333333");
  EXPECT_EQ(all->at(1 - full, "A"), mdb::Value{"a"});

  // A text condition against an Integer column compares as numbers, as the registers need for
  // date fields; a projection returns just the fields asked for.
  auto one = store->select({"Table1", {{"D", mdb::Value{"222"}}}, {"B", "D"}});
  ASSERT_TRUE(one.isOk()) << one.status().message();
  ASSERT_EQ(one->rows.size(), 1u);
  EXPECT_EQ(one->columns, (std::vector<std::string>{"B", "D"}));
  EXPECT_EQ(one->at(0, "B"), mdb::Value{"hijklmnop"});
  auto none = store->select({"Table1", {{"A", mdb::Value{"ABCDEFG"}}}, {"A"}});
  ASSERT_TRUE(none.isOk());
  EXPECT_TRUE(none->rows.empty()) << "text compares case-sensitively";

  EXPECT_EQ(store->fieldType("Table1", "D").value(), mdb::ColumnType::Integer);
  EXPECT_EQ(store->fieldType("Table1", "G").value(), mdb::ColumnType::DateTime);
  EXPECT_FALSE(store->fieldType("Table1", "nope").isOk());
  EXPECT_FALSE(store->select({"nope", {}, {}}).isOk());
}

TEST_P(MdbStoreTest, RefusesWritesUntilTheWriterIsWiredAndLeavesTheFileAlone) {
  auto before = std::filesystem::last_write_time(path);
  auto size = std::filesystem::file_size(path);
  Status begun = store->begin();
  ASSERT_FALSE(begun.isOk());
  EXPECT_EQ(begun.code(), mdb::ErrorCode::Unsupported);
  EXPECT_NE(begun.message().find(path), std::string::npos);
  EXPECT_FALSE(store->append("Table1", {{"A", mdb::Value{"x"}}}).isOk());
  EXPECT_FALSE(store->remove("Table1", RowId{}).isOk());
  EXPECT_EQ(std::filesystem::last_write_time(path), before);
  EXPECT_EQ(std::filesystem::file_size(path), size);
}

INSTANTIATE_TEST_SUITE_P(AccessMade, MdbStoreTest,
                         ::testing::Values("V1997/testV1997.mdb", "V2000/testV2000.mdb"));

TEST(MdbStoreOpener, AMissingFileIsAnErrorNamingIt) {
  MdbStoreOpener opener;
  const std::string missing = "/nonexistent/ziro95/m7AREF.mdb";
  EXPECT_FALSE(opener.fileExists(missing));
  EXPECT_FALSE(opener.fileExists("/tmp")) << "a folder is not a file";
  auto opened = opener.open(missing);
  ASSERT_FALSE(opened.isOk());
  EXPECT_NE(opened.status().message().find(missing), std::string::npos);
}

}  // namespace
}  // namespace data
