// New Jet 4 and Jet 3 (code page 1256) databases with Arabic tables: the engine's reader, its
// integrity check and mdbtools read back exactly what was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "mdb/database.h"
#include "mdb/database_creator.h"
#include "mdb/database_writer.h"
#include "mdb/file_system.h"
#include "mdb/index/index_checker.h"
#include "mdb/table_creator.h"
#include "mdb/write/database_writer_impl.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

using testing::TempCopy;

// One file format under test. A Jet 3 file holds text in its code page, so the Arabic names and
// values below need 1256 there; Jet 4 text is UTF-16, so 1252 does not limit it.
struct Format {
  bool jet4;
  uint16_t codePage;
};

class NewDatabaseTest : public ::testing::TestWithParam<Format> {};

TEST_P(NewDatabaseTest, ArabicTableReadsBackInEveryReader) {
  const Format f = GetParam();
  TempCopy dir;
  std::string path = dir.dir() + "/REP3.mdb";
  ASSERT_TRUE(createDatabase(path, NewDatabase{f.jet4, f.codePage}).isOk());
  // The path is taken now, so a second create must be refused; the rest of the test works on the
  // file the first call made.
  EXPECT_EQ(createDatabase(path, NewDatabase{f.jet4, f.codePage}).code(), ErrorCode::Refused);

  // Filled beside each insert, with values in the order of the table's columns, so that row i can
  // be compared whole with what the reader returns.
  std::vector<std::vector<Value>> expected;
  {
    // The writer lives only in this block: it has committed and is gone before the file is opened
    // for reading.
    auto w = DatabaseWriter::open(path);
    ASSERT_TRUE(w.isOk()) << w.status().message();
    EXPECT_EQ(implOf(**w).facts().isJet4(), f.jet4);
    EXPECT_EQ(implOf(**w).facts().codePage, f.codePage);
    TableSpec layoutSpec;
    layoutSpec.name = "em_takhir";
    ColumnSpec serial;
    serial.name = "serial";
    serial.type = ColumnType::Long;
    serial.autoNumber = true;
    ColumnSpec name;
    name.name = "الاسم";
    name.type = ColumnType::Text;
    name.size = 40;
    name.required = true;
    ColumnSpec day;
    day.name = "tdate";
    day.type = ColumnType::DateTime;
    ColumnSpec minutes;
    minutes.name = "mint";
    minutes.type = ColumnType::Integer;
    // Used by the rows that leave mint out. It is given as an int32_t, yet the Integer column must
    // read back an int16_t.
    minutes.defaultValue = Value(int32_t{0});
    ColumnSpec note;
    note.name = "ملاحظة";
    note.type = ColumnType::Memo;
    layoutSpec.columns = {serial, name, day, minutes, note};
    auto created = createTable(**w, layoutSpec);
    ASSERT_TRUE(created.isOk()) << created.status().message();
    for (int i = 0; i < 300; ++i) {
      std::string n = "معلم رقم " + std::to_string(i);
      // Every tenth memo has 2501 characters, more than a 2048-byte Jet 3 page can hold. Its last
      // character differs from the rest, so a value cut short or garbled at the end shows up.
      std::string memo = i % 10 == 0 ? std::string(2500, 'x') + "ـ" : "تأخر صباحا";
      FieldValues v{{"الاسم", Value(n)}, {"tdate", Value(DateTime{45600.0 + i})}, {"ملاحظة", Value(memo)}};
      // Two rows in three omit mint: row 6 stores 6, while row 7 must come back with the default
      // 0.
      if (i % 3 == 0) v.emplace_back("mint", Value(int16_t(i)));
      auto id = (*w)->insert("em_takhir", v);
      ASSERT_TRUE(id.isOk()) << id.status().message();
      // The serial is never passed to insert. The engine numbers the rows from 1, so row 0 must
      // read back as 1 and row 299 as 300.
      expected.push_back({Value(int32_t(i + 1)), Value(n), Value(DateTime{45600.0 + i}),
                          Value(int16_t(i % 3 == 0 ? i : 0)), Value(memo)});
    }
    ASSERT_TRUE((*w)->commit().isOk());
  }

  auto db = Database::open(path);
  ASSERT_TRUE(db.isOk()) << db.status().message();
  EXPECT_EQ((*db)->isJet4(), f.jet4);
  EXPECT_EQ((*db)->tableNames(false), std::vector<std::string>{"em_takhir"});
  auto t = (*db)->table("em_takhir");
  ASSERT_TRUE(t.isOk()) << t.status().message();
  auto rows = t->read();
  ASSERT_TRUE(rows.isOk()) << rows.status().message();
  // Fatal on purpose: the loop below indexes the rows read by the expected count.
  ASSERT_EQ(rows->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ((*rows)[i].values, expected[i]) << "row " << i;
  auto report = (*db)->check();
  // An ok result only means that the check ran; what it found wrong is in the problems and notes.
  ASSERT_TRUE(report.isOk());
  for (const auto& p : report->problems) ADD_FAILURE() << "check: " << p;
  // A file the engine made has nothing Access would leave behind: every count exact, every page owned.
  for (const auto& n : report->notes) ADD_FAILURE() << "check note: " << n;
  // The catalog's indexes hold exactly its rows, the new table's name included.
  auto catalog = (*db)->table("MSysObjects");
  ASSERT_TRUE(catalog.isOk());
  auto catalogIndexes = index::IndexChecker::checkTable(*catalog);
  ASSERT_TRUE(catalogIndexes.isOk()) << catalogIndexes.status().message();
  // The exact count keeps the loop below from passing merely because no index was looked at.
  EXPECT_EQ(catalogIndexes->indexesChecked, 2u);
  for (const auto& p : catalogIndexes->problems) ADD_FAILURE() << "catalog index: " << p;

  // Placed after the engine's own checks, so those run even where the tools are absent.
  if (!testing::haveMdbTools()) GTEST_SKIP() << "mdbtools is not installed";
  EXPECT_EQ(testing::run("mdb-ver '" + path + "'"), f.jet4 ? "JET4\n" : "JET3\n");
  EXPECT_EQ(testing::run("mdb-tables -1 '" + path + "'"), "em_takhir\n");
  std::string schema = testing::run("mdb-schema '" + path + "' 2>/dev/null");
  EXPECT_NE(schema.find("[الاسم]\t\t\tText (40)"), std::string::npos) << schema;
  EXPECT_NE(schema.find("[ملاحظة]\t\t\tMemo/Hyperlink"), std::string::npos) << schema;
  auto exported = testing::mdbExport(path, "em_takhir");
  ASSERT_EQ(exported.size(), expected.size());
  // Only the serial, the name and the memo are compared as exported text; tdate and mint were
  // compared as typed values above.
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(exported[i][0], std::to_string(i + 1));
    EXPECT_EQ(exported[i][1], std::get<std::string>(expected[i][1]));
    EXPECT_EQ(exported[i][4], std::get<std::string>(expected[i][4]));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, NewDatabaseTest, ::testing::Values(Format{true, 1252}, Format{false, 1256}),
                         [](const auto& info) {
                           return info.param.jet4 ? std::string("Jet4") : std::string("Jet3cp1256");
                         });

TEST(NewDatabase, Jet3RefusesTextItsCodePageCannotHoldAndWritesNothing) {
  TempCopy dir;
  std::string path = dir.dir() + "/latin.mdb";
  ASSERT_TRUE(createDatabase(path, NewDatabase{false, 1252}).isOk());
  auto w = DatabaseWriter::open(path);
  ASSERT_TRUE(w.isOk());
  TableSpec layoutSpec;
  layoutSpec.name = "t";
  ColumnSpec c;
  c.name = "name";
  c.type = ColumnType::Text;
  c.size = 20;
  layoutSpec.columns = {c};
  ASSERT_TRUE(createTable(**w, layoutSpec).isOk());
  ASSERT_TRUE((*w)->commit().isOk());
  // Taken after the table is committed, so any later difference can only come from the refused
  // insert.
  auto before = testing::fileBytes(path);
  auto r = (*w)->insert("t", {{"name", Value(std::string("غياب"))}});
  ASSERT_FALSE(r.isOk());
  EXPECT_EQ(r.status().code(), ErrorCode::InvalidArgument);
  EXPECT_NE(r.status().message().find("code page 1252"), std::string::npos) << r.status().message();
  EXPECT_NE(r.status().message().find("table t"), std::string::npos) << r.status().message();
  // This commit must succeed with nothing to write. Had the refused insert left part of a row
  // pending, it would reach the file here and the byte comparison would fail.
  ASSERT_TRUE((*w)->commit().isOk());
  EXPECT_EQ(testing::fileBytes(path), before);
}

// The catalog finds its Tables container by name, so a file may keep its tables under another id
// than Access's usual 0x0F000001. A table made there goes under the file's own container: listed
// by the reader and the writer alike, and its name then taken.
TEST(NewDatabase, ATableGoesUnderTheContainerTheCatalogLists) {
  TempCopy dir;
  const std::string path = dir.dir() + "/other-container.mdb";
  ASSERT_TRUE(createDatabase(path, NewDatabase{true, 1252}).isOk());
  {
    // On the catalog's data pages, the usual id's four bytes become 0x0F000007: the container's
    // own Id and the ParentId of every table under it. (The catalog's index pages keep their keys
    // in another form and are left as they were; nothing here reads them.)
    std::vector<uint8_t> bytes = testing::fileBytes(path);
    constexpr size_t kPage = 4096;
    // 0x0F000001 as it lies in the file, lowest byte first.
    const uint8_t usual[4] = {0x01, 0x00, 0x00, 0x0F};
    int patched = 0;
    for (size_t page = 0; page + kPage <= bytes.size(); page += kPage) {
      // Type byte 0x01 marks a data page, and the four bytes at offset 4 name its owner,
      // little-endian: 2 is the catalog.
      const bool catalogData = bytes[page] == 0x01 && bytes[page + 4] == 2 && bytes[page + 5] == 0 &&
                               bytes[page + 6] == 0 && bytes[page + 7] == 0;
      // Rows put the id at any offset, so every position after the first eight bytes is tried; the
      // upper bound keeps a match from running into the next page.
      for (size_t at = page + 8; catalogData && at + 4 <= page + kPage; ++at)
        if (std::equal(usual, usual + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at))) {
          // Changing the lowest byte alone is enough, and since no length changes, every row stays
          // where it was.
          bytes[at] = 0x07;
          ++patched;
        }
    }
    // One match would be the container's own Id; at least one more must be a ParentId that points
    // to it.
    ASSERT_GT(patched, 1) << "the container and the tables under it";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is reopened.
    std::ofstream(pathFromUtf8(path), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto db = Database::open(path);
    ASSERT_TRUE(db.isOk()) << db.status().message();
    // Shows that the patched file is still usable before the writer touches it, so a later failure
    // points to the table's creation.
    ASSERT_FALSE((*db)->tableNames(true).empty()) << "the system tables are listed under the moved container";
  }
  TableSpec layoutSpec;
  layoutSpec.name = "fresh";
  layoutSpec.columns = {testing::column("n", ColumnType::Long)};
  {
    auto w = DatabaseWriter::open(path);
    ASSERT_TRUE(w.isOk()) << w.status().message();
    auto created = createTable(**w, layoutSpec);
    ASSERT_TRUE(created.isOk()) << created.status().message();
    ASSERT_TRUE((*w)->commit().isOk());
  }
  auto db = Database::open(path);
  ASSERT_TRUE(db.isOk()) << db.status().message();
  const std::vector<std::string> names = (*db)->tableNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "fresh"), names.end()) << "the reader lists the new table";
  // A fresh writer knows only what is in the file, so the refusal below must come from the
  // committed catalog and not from the first writer's memory.
  auto w = DatabaseWriter::open(path);
  ASSERT_TRUE(w.isOk()) << w.status().message();
  auto again = createTable(**w, layoutSpec);
  ASSERT_FALSE(again.isOk()) << "a second table of the same name";
  EXPECT_EQ(again.status().code(), ErrorCode::Refused) << again.status().message();
}

}  // namespace
}  // namespace mdb::write
