#include "data/mdb_store.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "data/memory_store.h"
#include "data/text_rules.h"
#include "mdb/database_creator.h"
#include "mdb/database_writer.h"
#include "mdb/file_system.h"
#include "mdb/table_creator.h"
#include "temporary_folder.h"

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

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes go to a temporary copy: the samples are read in place and never written.
TEST_P(MdbStoreTest, WritesLandAtCommitAreSeenInsideTheTransactionAndRollBackWhole) {
  const std::string copy = (std::filesystem::temp_directory_path() / ("mdb-store-" + std::to_string(::getpid()) + "-" +
                                                                      std::filesystem::path(path).filename().string()))
                               .string();
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  auto opened = opener.open(copy);
  ASSERT_TRUE(opened.isOk()) << opened.status().message();
  std::shared_ptr<Store> file = *opened;
  const std::string original = bytesOf(copy);

  // Inside a transaction the store's own reads see the new row; a rollback leaves the file as it was.
  ASSERT_TRUE(file->begin().isOk());
  auto added = file->append("Table1",
                            {{"A", mdb::Value{std::string("ligne ajoutée")}}, {"D", mdb::Value{std::string("05")}}});
  ASSERT_TRUE(added.isOk()) << added.status().message();
  auto inside = file->select({"Table1", {{"D", mdb::Value{5.0}}}, {"A"}});
  ASSERT_TRUE(inside.isOk()) << inside.status().message();
  ASSERT_EQ(inside->rows.size(), 1u);
  EXPECT_EQ(inside->at(0, "A"), mdb::Value{std::string("ligne ajoutée")});
  ASSERT_TRUE(file->rollback().isOk());
  EXPECT_EQ(bytesOf(copy), original);
  EXPECT_EQ(file->select({"Table1", {}, {}})->rows.size(), 2u);

  // Committed: the text "05" became the Integer 5, as the host's engine converts it.
  ASSERT_TRUE(file->begin().isOk());
  added = file->append("Table1",
                       {{"A", mdb::Value{std::string("ligne ajoutée")}}, {"D", mdb::Value{std::string("05")}}});
  ASSERT_TRUE(added.isOk()) << added.status().message();
  ASSERT_TRUE(file->commit().isOk());
  auto reopened = opener.open(copy);
  ASSERT_TRUE(reopened.isOk());
  auto rows = (*reopened)->select({"Table1", {{"A", mdb::Value{std::string("ligne ajoutée")}}}, {"D"}});
  ASSERT_TRUE(rows.isOk()) << rows.status().message();
  ASSERT_EQ(rows->rows.size(), 1u);
  EXPECT_EQ(rows->at(0, "D"), mdb::Value{int16_t{5}});

  // Rewrite and delete name the row by the RowId a read handed out.
  ASSERT_TRUE((*reopened)->update("Table1", rows->rows[0].id, {{"D", mdb::Value{int16_t{7}}}}).isOk());
  EXPECT_EQ((*reopened)->select({"Table1", {{"D", mdb::Value{7.0}}}, {}})->rows.size(), 1u);
  ASSERT_TRUE((*reopened)->remove("Table1", rows->rows[0].id).isOk());
  EXPECT_EQ((*reopened)->select({"Table1", {}, {}})->rows.size(), 2u);
  Status again = (*reopened)->remove("Table1", rows->rows[0].id);
  EXPECT_FALSE(again.isOk()) << "a deleted row cannot be deleted twice";
  std::filesystem::remove(copy);
}

INSTANTIATE_TEST_SUITE_P(AccessMade, MdbStoreTest, ::testing::Values("V1997/testV1997.mdb", "V2000/testV2000.mdb"));

// A school file may spell its tables and fields in another case than the program ("EM_Takhir",
// "Almodah"); Access finds them all the same, and so must both stores: reading every field (the
// results name them as the file does), conditions, projections, appends, updates and removes.
TEST(StoreNames, TablesAndFieldsAreFoundWhateverTheirCase) {
  // Removed after the store below has let go of the file: Windows removes no open file.
  register_test::TemporaryFolder folder("store-names");
  const std::string file = mdb::utf8FromPath(folder.path() / "school.mdb");
  {
    ASSERT_TRUE(mdb::write::createDatabase(file, mdb::write::NewDatabase{true, 1256}).isOk());
    auto w = mdb::write::DatabaseWriter::open(file);
    ASSERT_TRUE(w.isOk()) << w.status().message();
    mdb::write::TableSpec lateness{"EM_Takhir", {}};
    auto column = [](std::string name, mdb::ColumnType type, uint16_t size) {
      mdb::write::ColumnSpec c;
      c.name = std::move(name);
      c.type = type;
      c.size = size;
      return c;
    };
    lateness.columns.push_back(column("NumberH", mdb::ColumnType::Text, 20));
    lateness.columns.push_back(column("Almodah", mdb::ColumnType::Text, 50));
    lateness.columns.push_back(column("DATE1_D", mdb::ColumnType::Integer, 0));
    ASSERT_TRUE(mdb::write::createTable(**w, lateness).isOk());
    ASSERT_TRUE((*w)->commit().isOk());
  }
  MdbStoreOpener opener;
  auto inFile = opener.open(file);
  ASSERT_TRUE(inFile.isOk()) << inFile.status().message();
  auto inMemory = std::make_shared<MemoryStore>("/school.mdb");
  inMemory->addTable("EM_Takhir",
                     {ColumnSpec("NumberH"), ColumnSpec("Almodah"), ColumnSpec("DATE1_D", mdb::ColumnType::Integer)});

  for (const std::shared_ptr<Store>& store : {*inFile, std::shared_ptr<Store>(inMemory)}) {
    SCOPED_TRACE(store->path());
    ASSERT_TRUE(store->begin().isOk());
    ASSERT_TRUE(
        store
            ->append("em_takhir",
                     {{"numberh", mdb::Value{"12"}}, {"almodah", mdb::Value{"0:20 "}}, {"date1_d", mdb::Value{"5"}}})
            .isOk());
    ASSERT_TRUE(store->append("EM_TAKHIR", {{"NUMBERH", mdb::Value{"13"}}}).isOk());
    ASSERT_TRUE(store->commit().isOk());
    EXPECT_EQ(store->fieldType("em_takhir", "date1_d").value(), mdb::ColumnType::Integer);

    auto all = store->select({"em_takhir", {}, {}});
    ASSERT_TRUE(all.isOk()) << all.status().message();
    ASSERT_EQ(all->rows.size(), 2u);
    EXPECT_EQ(all->columns, (std::vector<std::string>{"NumberH", "Almodah", "DATE1_D"}));
    EXPECT_EQ(all->at(0, "almodah"), mdb::Value{"0:20 "}) << "a field read under the program's spelling";
    EXPECT_EQ(all->at(0, "date1_d"), mdb::Value{int16_t{5}});

    auto one = store->select({"Em_Takhir", {{"NUMBERH", mdb::Value{"12"}}, {"Date1_D", mdb::Value{5.0}}}, {"ALMODAH"}});
    ASSERT_TRUE(one.isOk()) << one.status().message();
    ASSERT_EQ(one->rows.size(), 1u);
    EXPECT_EQ(one->at(0, "almodah"), mdb::Value{"0:20 "});
    auto any = store->select({"em_takhir", {}, {"numberh"}, {AnyOf{"NumberH", {mdb::Value{"13"}}}}});
    ASSERT_TRUE(any.isOk()) << any.status().message();
    ASSERT_EQ(any->rows.size(), 1u);

    ASSERT_TRUE(store->begin().isOk());
    ASSERT_TRUE(store->update("EM_TAKHIR", one->rows[0].id, {{"ALMODAH", mdb::Value{"1:05 "}}}).isOk());
    ASSERT_TRUE(store->remove("em_TAKHIR", any->rows[0].id).isOk());
    ASSERT_TRUE(store->commit().isOk());
    auto after = store->select({"em_takhir", {}, {"almodah"}});
    ASSERT_TRUE(after.isOk());
    ASSERT_EQ(after->rows.size(), 1u);
    EXPECT_EQ(after->at(0, "Almodah"), mdb::Value{"1:05 "});

    EXPECT_FALSE(store->select({"em_takhir", {}, {"almodah2"}}).isOk()) << "an unknown field is still unknown";
  }
}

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
