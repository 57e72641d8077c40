/*
 * Builds throwaway databases for the writer tests, copied from a sample or made from nothing.
 * TempCopy owns the folder and removes it when destroyed, so a path from makeNotesSchool is good
 * only while the caller's TempCopy lives. smallDatabase needs no such care, because it hands back
 * bytes.
 */
#include "write_test_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "../data/temporary_folder.h"
#include "mdb/database_creator.h"
#include "mdb/database_writer.h"
#include "mdb/file_system.h"

namespace fs = std::filesystem;

namespace mdb::write::testing {

std::optional<std::string> fixture(const std::string& relative) {
  fs::path p = fs::path(REGISTER_FIXTURES) / relative;
  if (!fs::exists(p)) return std::nullopt;
  return p.string();
}

TempCopy::TempCopy() : dir_(utf8FromPath(register_test::newTemporaryFolder("mdbwrite"))) {}

// Delegating first means the object already counts as built when the copy starts: if copy_file
// throws, the destructor still runs and the folder goes.
TempCopy::TempCopy(const std::string& source, const std::string& name) : TempCopy() {
  path_ = utf8FromPath(pathFromUtf8(dir_) / pathFromUtf8(name));
  fs::copy_file(pathFromUtf8(source), pathFromUtf8(path_), fs::copy_options::overwrite_existing);
  // A sample may be read-only and its copy take that over, which would keep a writer out.
  fs::permissions(pathFromUtf8(path_), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
}

TempCopy::~TempCopy() {
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the test program.
  std::error_code ec;
  fs::remove_all(pathFromUtf8(dir_), ec);
}

std::vector<uint8_t> fileBytes(const std::string& path) {
  // A file that can't be opened gives an empty vector, not an error.
  std::ifstream in(pathFromUtf8(path), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string makeNotesSchool(const TempCopy& folder, const std::string& name) {
  const std::string path = folder.dir() + "/" + name;
  EXPECT_TRUE(createDatabase(path, NewDatabase{}).isOk());
  auto w = DatabaseWriter::open(path);
  EXPECT_TRUE(w.isOk()) << w.status().message();
  EXPECT_TRUE(
      createTable(**w,
                  TableSpec{"Notes", {column("Id", ColumnType::Long, 0, true), column("Name", ColumnType::Text, 50)}})
          .isOk());
  EXPECT_TRUE((*w)->commit().isOk());
  return path;
}

std::vector<uint8_t> smallDatabase() {
  TempCopy folder;
  const std::string path = folder.dir() + "/new.mdb";
  EXPECT_TRUE(createDatabase(path, NewDatabase{}).isOk());
  auto w = DatabaseWriter::open(path);
  EXPECT_TRUE(w.isOk());
  EXPECT_TRUE(
      createTable(**w,
                  TableSpec{"Notes", {column("Id", ColumnType::Long, 0, true), column("Name", ColumnType::Text, 50)}})
          .isOk());
  for (int i = 0; i < 30; ++i) EXPECT_TRUE((*w)->insert("Notes", {{"Name", Value("n" + std::to_string(i))}}).isOk());
  EXPECT_TRUE((*w)->commit().isOk());
  return fileBytes(path);
}

}  // namespace mdb::write::testing
