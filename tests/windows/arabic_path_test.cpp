// A school's files in a folder with an Arabic name: the engine passes every path to Windows as
// UTF-16, so the folder it creates, writes, locks and journals in is the one the name says (a
// narrow call would read the name in the ANSI code page and reach another file, or none).
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "mdb/database.h"
#include "mdb/database_creator.h"
#include "mdb/database_writer.h"
#include "mdb/file_system.h"
#include "mdb/table_creator.h"

namespace {

TEST(ArabicPath, CreateWriteReopenAndCheckInAnArabicFolder) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / std::filesystem::path(u8"مدرسة النور ١") / std::filesystem::path(u8"سجل");
  std::filesystem::remove_all(folder.parent_path());
  std::filesystem::create_directories(folder);
  const std::string path = mdb::utf8FromPath(folder / std::filesystem::path(u8"م1AREF.mdb"));

  ASSERT_TRUE(mdb::write::createDatabase(path, {})) << path;
  {
    auto writer = mdb::write::DatabaseWriter::open(path);
    ASSERT_TRUE(writer) << writer.status().message();
    mdb::write::TableSpec table{"t", {}};
    table.columns.push_back({"n", mdb::ColumnType::Text, 40});
    auto made = mdb::write::createTable(**writer, table);
    ASSERT_TRUE(made) << made.status().message();
    ASSERT_TRUE((*writer)->insert("t", {{"n", mdb::Value(std::string("خالد"))}}));
    ASSERT_TRUE((*writer)->commit());
  }
  // The file is where the wide name says, and nothing was left beside it.
  const std::wstring wide = (folder / std::filesystem::path(u8"م1AREF.mdb")).wstring();
  EXPECT_NE(::GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

  {
    auto db = mdb::Database::open(path);
    ASSERT_TRUE(db) << db.status().message();
    auto report = (*db)->check();
    ASSERT_TRUE(report) << report.status().message();
    EXPECT_TRUE(report->problems.empty());
    auto table = (*db)->table("t");
    ASSERT_TRUE(table) << table.status().message();
    EXPECT_EQ(table->countRows().value(), 1u);
  }
  std::error_code ignored;  // the database is closed by now: Windows removes no open file
  std::filesystem::remove_all(folder.parent_path(), ignored);
}

}  // namespace
