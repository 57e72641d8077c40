// A writer takes its turn on a file: it holds the file only once its input is read, and one that
// keeps the file past the wait leaves the next writer refused as busy. And a folder where the
// school file should be is refused as what it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>

#include "mdb/database.h"
#include "mdb/database_writer.h"
#include "mdb/file_system.h"
#include "mdb/write/write_lock.h"
#include "not_a_regular_file.h"
#include "write_commands.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

using testing::makeNotesSchool;

// Standard input that looks, at every read, whether another writer could take the file now.
class WatchingInput : public std::streambuf {
 public:
  WatchingInput(std::string text, std::string path) : text_(std::move(text)), path_(std::move(path)) {}
  int lockedWhileReading = 0;
  int reads = 0;

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (next_ >= text_.size()) return traits_type::eof();
    ++reads;
    if (!WriteLock::tryAcquire(path_).isOk()) ++lockedWhileReading;
    // One line at a time, so the input is read in several pieces as from a slow pipe.
    const size_t end = std::min(text_.find('\n', next_) + 1, text_.size());
    char* begin = text_.data() + next_;
    setg(begin, begin, text_.data() + end);
    next_ = end;
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string text_;
  std::string path_;
  size_t next_ = 0;
};

// `mdbtool insert` reads all its input before it takes the file: a writer waiting on a slow
// pipe must not hold every other writer out.
TEST(WriteLock, InsertTakesTheFileOnlyOnceItsInputIsRead) {
  testing::TempCopy folder;
  const std::string path = makeNotesSchool(folder);
  WatchingInput input("{\"Name\":\"a\"}\n{\"Name\":\"b\"}\n{\"Name\":\"c\"}\n", path);
  std::istream in(&input);
  std::ostringstream out, err;
  ASSERT_EQ(mdbtool::runWriteCommand({"insert", path, "Notes"}, in, out, err), 0) << err.str();
  EXPECT_GE(input.reads, 3);
  EXPECT_EQ(input.lockedWhileReading, 0) << "the file was locked while the input was still coming";
  auto db = Database::open(path);
  ASSERT_TRUE(db.isOk());
  auto rows = (*db)->table("Notes")->read(ReadRequest{});
  ASSERT_TRUE(rows.isOk());
  EXPECT_EQ(rows->size(), 3u);
}

// A writer that keeps the file past the wait is refused as busy, and the file is left alone.
TEST(WriteLock, AWriterThatKeepsTheFileIsToldBusyAfterTheWait) {
  testing::TempCopy folder;
  const std::string path = makeNotesSchool(folder);
  const auto saved = WriteLock::busyTimeout();
  WriteLock::setBusyTimeout(std::chrono::milliseconds(50));
  {
    auto first = DatabaseWriter::open(path);
    ASSERT_TRUE(first.isOk());
    auto second = DatabaseWriter::open(path);
    ASSERT_FALSE(second.isOk());
    EXPECT_EQ(second.status().kind(), ErrorKind::Busy) << second.status().message();
    // The file as the engine names it, by its one resolved name.
    EXPECT_NE(second.status().message().find(DiskFileSystem::instance().resolve(path)), std::string::npos)
        << second.status().message();
  }
  auto after = DatabaseWriter::open(path);
  EXPECT_TRUE(after.isOk()) << "free again once the first writer is done";
  WriteLock::setBusyTimeout(saved);
}

// A folder where the school file should be is refused as what it is, by every opener. A device
// in its place is in write_lock_test.cpp.
TEST(WriteLock, AFolderInPlaceOfTheFileIsNotARegularFile) {
  testing::TempCopy folder;
  const std::string asFolder = folder.dir() + "/m2AREF.mdb";
  ASSERT_TRUE(std::filesystem::create_directory(pathFromUtf8(asFolder)));
  testing::expectRefusedAsNotARegularFile(asFolder);
}

}  // namespace
}  // namespace mdb::write
