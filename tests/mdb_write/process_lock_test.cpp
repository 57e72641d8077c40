// The refusals that protect a file another program has open, that program played by a child
// process holding classic POSIX locks (fork, fcntl).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "mdb/database_writer.h"
#include "mdb/write/write_lock.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

using testing::fileBytes;
using testing::fixture;
using testing::TempCopy;

// Holds a classic POSIX lock on a file in a child process, as Samba does for a Windows client.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path, off_t start) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      int fd = ::open(path.c_str(), O_RDWR);
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = start;
      fl.l_len = 1;
      ::fcntl(fd, F_SETLK, &fl);
      char c = 1;
      (void)!::write(ready[1], &c, 1);
      ::pause();
      ::_exit(0);
    }
    char c;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~LockHolder() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

TEST(WriteLock, HeldLockFileRefusesAStaleOneDoesNotAndBytesStayUnchanged) {
  auto source = fixture("V2000/delTestV2000.mdb");
  if (!source) GTEST_SKIP() << "Access-made sample files are absent (../shared/fixtures/access-made)";
  TempCopy copy(*source, "school.mdb");
  std::string ldb = WriteLock::lockFilePath(copy.path());
  EXPECT_EQ(ldb, copy.dir() + "/school.ldb");
  { std::ofstream(ldb) << std::string(64, '\0'); }
  auto before = fileBytes(copy.path());
  {
    // Jet's user locks lie far past the end of the lock file.
    LockHolder holder(ldb, 0x10000001);
    auto w = DatabaseWriter::open(copy.path());
    ASSERT_FALSE(w.isOk());
    EXPECT_EQ(w.status().code(), ErrorCode::Refused);
    EXPECT_NE(w.status().message().find(copy.path()), std::string::npos);
    EXPECT_NE(w.status().message().find("another program"), std::string::npos);
  }
  EXPECT_EQ(fileBytes(copy.path()), before);
  // The holder is gone: the lock file is stale and no longer blocks.
  auto w = DatabaseWriter::open(copy.path());
  ASSERT_TRUE(w.isOk()) << w.status().message();
}

TEST(WriteLock, AnotherProcessLockingTheDatabaseItselfRefuses) {
  auto source = fixture("V2000/delTestV2000.mdb");
  if (!source) GTEST_SKIP() << "Access-made sample files are absent";
  TempCopy copy(*source);
  auto before = fileBytes(copy.path());
  LockHolder holder(copy.path(), 0);
  auto w = DatabaseWriter::open(copy.path());
  ASSERT_FALSE(w.isOk());
  EXPECT_EQ(w.status().code(), ErrorCode::Refused);
  EXPECT_EQ(fileBytes(copy.path()), before);
}

}  // namespace
}  // namespace mdb::write
