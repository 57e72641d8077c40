// Other programs' locks and special files beside a database, as POSIX has them: a lock file held
// in any letter case (fcntl) keeps writers out; a FIFO in place of the database, its journal or
// its lock file is refused at once instead of freezing the opener; a device is no file; flock()
// locks are seen; and two forked writers on one file take turns, the loser waiting for the
// winner's commit instead of taking it for an interrupted write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "commands.h"
#include "write_commands.h"
#include "data/mdb_store.h"
#include "mdb/database.h"
#include "mdb/database_creator.h"
#include "mdb/database_writer.h"
#include "mdb/table_creator.h"
#include "mdb/write/journal_format.h"
#include "mdb/write/write_lock.h"
#include "not_a_regular_file.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

using testing::makeNotesSchool;

// Holds a byte-range lock on a file the way Samba shows Access's lock on its .ldb.
class HeldLockFile {
 public:
  explicit HeldLockFile(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0x10000000;
    fl.l_len = 1;
    held_ = fd_ >= 0 && ::fcntl(fd_, F_SETLK, &fl) == 0;
  }
  ~HeldLockFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

TEST(WriteLock, ALockFileHeldInAnyLetterCaseRefusesTheWrite) {
  testing::TempCopy folder;
  const std::string path = makeNotesSchool(folder);
  for (const char* spelling : {"m1AREF.ldb", "M1AREF.LDB", "m1aref.ldb", "M1aref.Ldb"}) {
    SCOPED_TRACE(spelling);
    const std::string ldb = folder.dir() + "/" + spelling;
    const auto before = testing::fileBytes(path);
    {
      HeldLockFile other(ldb);
      ASSERT_TRUE(other.held());
      auto writer = DatabaseWriter::open(path);
      ASSERT_FALSE(writer.isOk());
      EXPECT_EQ(writer.status().kind(), ErrorKind::InUse) << writer.status().message();
      EXPECT_NE(writer.status().message().find(ldb), std::string::npos) << writer.status().message();
    }
    EXPECT_EQ(testing::fileBytes(path), before);
    // Left over from a crash (nobody holds it): no obstacle.
    auto writer = DatabaseWriter::open(path);
    ASSERT_TRUE(writer.isOk()) << writer.status().message();
    ASSERT_TRUE((*writer)->insert("Notes", {{"Name", Value(std::string(spelling))}}).isOk());
    ASSERT_TRUE((*writer)->commit().isOk());
    ::unlink(ldb.c_str());
  }
}

// Runs `open` on a thread and waits for it; a call still blocked after a generous while is a
// hang, which the FIFO's write end then releases so the test ends with a failure, not a freeze.
Status withoutBlocking(const std::string& fifo, const std::function<Status()>& open) {
  auto done = std::make_shared<std::promise<Status>>();
  std::future<Status> result = done->get_future();
  std::thread([done, open] { done->set_value(open()); }).detach();
  if (result.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return result.get();
  ADD_FAILURE() << "blocked on the special file " << fifo;
  int release = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  (void)result.get();
  if (release >= 0) ::close(release);
  return Status::error(ErrorCode::Io, "blocked");
}

TEST(WriteLock, AFifoInPlaceOfTheFileItsJournalOrItsLockFileIsRefusedAtOnce) {
  testing::TempCopy folder;
  const std::string school = makeNotesSchool(folder);
  const std::string fifoSchool = folder.dir() + "/m2AREF.mdb";
  ASSERT_EQ(::mkfifo(fifoSchool.c_str(), 0644), 0);

  auto storeOpen = [](const std::string& path) {
    return [path] {
      auto s = data::MdbStore::open(path);
      return s ? Status::ok() : s.status();
    };
  };
  auto writerOpen = [](const std::string& path) {
    return [path] {
      auto w = DatabaseWriter::open(path);
      return w ? Status::ok() : w.status();
    };
  };
  auto toolCheck = [](const std::string& path) {
    return [path] {
      std::ostringstream out, err;
      int rc = mdbtool::run({"check", path}, out, err);
      return rc == 0 ? Status::ok() : Status::error(ErrorCode::Io, err.str());
    };
  };
  struct Case {
    const char* what;
    std::string fifo;
    std::function<Status()> open;
    bool tool = false;  // mdbtool says it in words only
  };
  const std::string journal = journalPathFor(school);
  const std::string ldb = folder.dir() + "/M1AREF.LDB";
  const Case cases[] = {
      {"the school file, read", fifoSchool, storeOpen(fifoSchool)},
      {"the school file, written", fifoSchool, writerOpen(fifoSchool)},
      {"the school file, mdbtool", fifoSchool, toolCheck(fifoSchool), true},
      {"the journal, read", journal, storeOpen(school)},
      {"the journal, written", journal, writerOpen(school)},
      {"the journal, mdbtool", journal, toolCheck(school), true},
      {"the lock file, written", ldb, writerOpen(school)},
  };
  const auto before = testing::fileBytes(school);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fifo != fifoSchool) {
      ASSERT_EQ(::mkfifo(c.fifo.c_str(), 0644), 0);
    }
    Status st = withoutBlocking(c.fifo, c.open);
    ASSERT_FALSE(st.isOk());
    if (!c.tool) {
      EXPECT_EQ(st.kind(), ErrorKind::RefusedUnsafe) << st.message();
    }
    EXPECT_NE(st.message().find(c.fifo), std::string::npos) << st.message();
    EXPECT_NE(st.message().find("not a regular file"), std::string::npos) << st.message();
    if (c.fifo != fifoSchool) ::unlink(c.fifo.c_str());
  }
  EXPECT_EQ(testing::fileBytes(school), before);
}

// A device where the school file should be (a link to /dev/null) is refused as what it is. A
// folder in its place is in write_turns_test.cpp.
TEST(WriteLock, ADeviceInPlaceOfTheFileIsNotARegularFile) {
  testing::TempCopy folder;
  const std::string asDevice = folder.dir() + "/m3AREF.mdb";
  ASSERT_EQ(::symlink("/dev/null", asDevice.c_str()), 0);
  testing::expectRefusedAsNotARegularFile(asDevice);
}

// Linux keeps flock() locks apart from fcntl ones: a tool that takes the school file or the
// lock file with flock() keeps our writers out all the same, and an exclusive one our readers.
TEST(WriteLock, AFlockLockOnTheFileOrItsLockFileIsSeen) {
  testing::TempCopy folder;
  const std::string path = makeNotesSchool(folder);
  const std::string ldb = WriteLock::lockFilePath(path);
  const auto saved = WriteLock::busyTimeout();
  WriteLock::setBusyTimeout(std::chrono::milliseconds(50));
  const auto before = testing::fileBytes(path);
  struct Case {
    std::string file;
    int how;
    ErrorKind writer;  // what a writer is told
    bool readable;     // whether a reader gets in
  };
  std::ofstream(ldb) << "";
  const Case cases[] = {
      {path, LOCK_EX, ErrorKind::Busy, false},
      {path, LOCK_SH, ErrorKind::Busy, true},
      {ldb, LOCK_EX, ErrorKind::InUse, true},
      {ldb, LOCK_SH, ErrorKind::InUse, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + (c.how == LOCK_EX ? " exclusive" : " shared"));
    int fd = ::open(c.file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, c.how | LOCK_NB), 0);
    auto writer = DatabaseWriter::open(path);
    ASSERT_FALSE(writer.isOk());
    EXPECT_EQ(writer.status().kind(), c.writer) << writer.status().message();
    auto reader = data::MdbStore::open(path);
    EXPECT_EQ(reader.isOk(), c.readable) << (reader ? "" : reader.status().message());
    if (!c.readable) {
      EXPECT_EQ(reader.status().kind(), ErrorKind::Busy);
    }
    ::close(fd);
    EXPECT_TRUE(DatabaseWriter::open(path).isOk()) << "free again once the lock is let go";
  }
  EXPECT_EQ(testing::fileBytes(path), before);
  WriteLock::setBusyTimeout(saved);
}

// Two processes append to one file in a loop, each opening it afresh for a read first as the
// program does at every click. Whoever finds the other mid-commit waits for it; it never reads
// the other's journal as an interrupted write, and the file checks clean at the end.
TEST(WriteLock, TwoWritersTakeTurnsAndTheLoserWaitsOrIsToldTheFileIsBusy) {
  testing::TempCopy folder;
  const std::string path = makeNotesSchool(folder);
  constexpr int kRounds = 40;
  constexpr int kWriters = 2;

  pid_t children[kWriters];
  for (int w = 0; w < kWriters; ++w) {
    children[w] = ::fork();
    ASSERT_GE(children[w], 0);
    if (children[w] != 0) continue;
    // The child: counts its appends, its Busy refusals and anything else; reports them in a file.
    int appended = 0, busy = 0;
    std::string wrong;
    for (int i = 0; i < kRounds && wrong.empty(); ++i) {
      auto store = data::MdbStore::open(path);
      Status st = store ? Status::ok() : store.status();
      if (st.isOk()) {
        auto rows = (*store)->select({"Notes", {}, {}});
        st = rows ? Status::ok() : rows.status();
      }
      if (st.isOk()) {
        auto row = (*store)->append("Notes", {{"Name", Value("w" + std::to_string(w) + "-" + std::to_string(i))}});
        st = row ? Status::ok() : row.status();
        if (row) ++appended;
      }
      if (st.isOk()) continue;
      if (st.kind() == ErrorKind::Busy && st.message().find("interrupted write") == std::string::npos) ++busy;
      else wrong = st.message();
    }
    std::ofstream(folder.dir() + "/writer" + std::to_string(w)) << appended << "\n" << busy << "\n" << wrong << "\n";
    ::_exit(0);
  }

  int appended = 0;
  for (int w = 0; w < kWriters; ++w) {
    int status = 0;
    ASSERT_EQ(::waitpid(children[w], &status, 0), children[w]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream report(folder.dir() + "/writer" + std::to_string(w));
    int mine = -1, busy = -1;
    std::string wrong;
    report >> mine >> busy;
    report.ignore();
    std::getline(report, wrong);
    EXPECT_EQ(wrong, "") << "writer " << w;
    EXPECT_EQ(mine + busy, kRounds) << "writer " << w << ": every round appended or was told the file is busy";
    appended += mine;
  }

  EXPECT_NE(::access(journalPathFor(path).c_str(), F_OK), 0) << "no journal left behind";
  auto db = Database::open(path);
  ASSERT_TRUE(db.isOk()) << db.status().message();
  auto rows = (*db)->table("Notes");
  ASSERT_TRUE(rows.isOk());
  auto all = rows->read(ReadRequest{});
  ASSERT_TRUE(all.isOk()) << all.status().message();
  EXPECT_EQ(static_cast<int>(all->size()), appended);
  auto report = (*db)->check();
  ASSERT_TRUE(report.isOk()) << report.status().message();
  EXPECT_TRUE(report->problems.empty()) << report->problems.front();
}

}  // namespace
}  // namespace mdb::write
