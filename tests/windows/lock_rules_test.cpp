// The writer's and the readers' locks on Windows, where locks are mandatory and belong to a
// handle: a writer excludes readers and other writers, readers share, and while either is held
// the file's bytes stay readable and writable through other handles (the lock byte lies past the
// end of any Jet file), as the writer's own page writes need.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mdb/file_backend.h"
#include "mdb/write/write_lock.h"

namespace {

using mdb::DiskFileBackend;
using mdb::ErrorKind;
using mdb::write::ReadLock;
using mdb::write::WriteLock;

class LockRules : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("lock-rules-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(folder_);
    path_ = (folder_ / "school.mdb").string();
    auto file = DiskFileBackend::create(path_);
    ASSERT_TRUE(file) << file.status().message();
    std::vector<uint8_t> page(4096, 0x5A);
    ASSERT_TRUE((*file)->write(0, page));
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
  std::string path_;
};

TEST_F(LockRules, AWriterExcludesReadersAndWriters) {
  auto writer = WriteLock::tryAcquire(path_);
  ASSERT_TRUE(writer) << writer.status().message();
  auto reader = ReadLock::tryAcquire(path_);
  ASSERT_FALSE(reader);
  EXPECT_EQ(reader.status().kind(), ErrorKind::Busy);
  auto second = WriteLock::tryAcquire(path_);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.status().kind(), ErrorKind::Busy);
  writer->reset();
  EXPECT_TRUE(ReadLock::tryAcquire(path_));
  EXPECT_TRUE(WriteLock::tryAcquire(path_));
}

TEST_F(LockRules, ReadersShareAndKeepTheWriterOutUntilTheLastLetsGo) {
  auto first = ReadLock::tryAcquire(path_);
  auto second = ReadLock::tryAcquire(path_);
  ASSERT_TRUE(first) << first.status().message();
  ASSERT_TRUE(second) << second.status().message();
  auto writer = WriteLock::tryAcquire(path_);
  ASSERT_FALSE(writer);
  EXPECT_EQ(writer.status().kind(), ErrorKind::Busy);
  first->reset();
  EXPECT_FALSE(WriteLock::tryAcquire(path_));
  second->reset();
  EXPECT_TRUE(WriteLock::tryAcquire(path_));
}

// Windows itself refuses I/O in a locked range; Wine does not enforce that, so under Wine this
// passes even with a lock over the data, and it is on Windows that it guards the lock's place.
TEST_F(LockRules, NoLockStopsTheBytesOfTheFile) {
  for (bool writing : {true, false}) {
    SCOPED_TRACE(writing ? "under the write lock" : "under a read lock");
    std::unique_ptr<WriteLock> writeLock;
    std::unique_ptr<ReadLock> readLock;
    if (writing) {
      auto lock = WriteLock::tryAcquire(path_);
      ASSERT_TRUE(lock) << lock.status().message();
      writeLock = std::move(*lock);
    } else {
      auto lock = ReadLock::tryAcquire(path_);
      ASSERT_TRUE(lock) << lock.status().message();
      readLock = std::move(*lock);
    }
    auto file = DiskFileBackend::open(path_, DiskFileBackend::Mode::ReadWrite);
    ASSERT_TRUE(file) << file.status().message();
    std::vector<uint8_t> page(4096);
    ASSERT_TRUE((*file)->read(0, page));
    EXPECT_EQ(page[4095], 0x5A);
    std::vector<uint8_t> next(4096, writing ? 0x11 : 0x22);
    mdb::Status written = (*file)->write(4096, next);
    ASSERT_TRUE(written) << written.message();
    ASSERT_TRUE((*file)->flush());
    ASSERT_TRUE((*file)->resize(8192 + 4096));
    EXPECT_EQ(*(*file)->size(), 8192u + 4096u);
  }
}

TEST_F(LockRules, AHeldLockFileRefusesTheWriterAndALeftOverOneDoesNot) {
  const std::string lockPath = WriteLock::lockFilePath(path_);
  HANDLE ldb = ::CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(ldb, INVALID_HANDLE_VALUE);
  OVERLAPPED slot{};
  slot.Offset = 0x10000001;
  ASSERT_TRUE(::LockFileEx(ldb, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &slot));
  auto refused = WriteLock::tryAcquire(path_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.status().kind(), ErrorKind::InUse);
  ::CloseHandle(ldb);  // the lock goes with the handle; the file stays, as after a crash
  ASSERT_TRUE(std::filesystem::exists(lockPath));
  auto writer = WriteLock::tryAcquire(path_);
  EXPECT_TRUE(writer) << writer.status().message();
}

}  // namespace
