// One database file reached by many paths and many processes at once. A write made through a
// symbolic link and killed at any step is undone whole by whoever opens the file next, through
// the link or through the real path; and a reader running while another process commits sees
// only what a commit left, never the half of one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <iostream>
#include <sstream>

#include "commands.h"
#include "data/mdb_store.h"
#include "mdb/database.h"
#include "mdb/database_creator.h"
#include "mdb/database_writer.h"
#include "mdb/read_guard.h"
#include "mdb/table_creator.h"
#include "mdb/write/journal_format.h"
#include "mdb/write/write_lock.h"
#include "killing_file_system.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

namespace fs = std::filesystem;
using testing::column;
using testing::KillingFileSystem;

constexpr int kKilled = 3;  // the exit status of a child stopped at its chosen step

// A database the engine made, with one table of `rows` rows.
void makeSchool(const std::string& path, int rows) {
  ASSERT_TRUE(createDatabase(path, NewDatabase{}).isOk());
  auto w = DatabaseWriter::open(path);
  ASSERT_TRUE(w.isOk()) << w.status().message();
  ASSERT_TRUE(createTable(**w, TableSpec{"em_takhir",
                                         {column("numberh", ColumnType::Text, 20), column("mosalsal", ColumnType::Double),
                                          column("alsabab", ColumnType::Text, 50)}})
                  .isOk());
  for (int i = 0; i < rows; ++i)
    ASSERT_TRUE((*w)->insert("em_takhir", {{"numberh", Value(std::to_string(1000 + i))}, {"mosalsal", Value(1.0)}}).isOk());
  ASSERT_TRUE((*w)->commit().isOk());
}

Result<size_t> countRows(const std::string& path) {
  auto store = data::MdbStore::open(path);
  if (!store) return store.status();
  auto rows = (*store)->select({"em_takhir", {}, {"numberh"}});
  if (!rows) return rows.status();
  return rows->rows.size();
}

// In a child process, a transaction of 51 rows on `path` stopped at change `killAt` (it runs to
// the end when it makes fewer). The child's exit status: 0 committed, kKilled stopped, 1 failed;
// -1 when the child could not be run or ended otherwise.
int killedWrite(const std::string& path, uint64_t killAt) {
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    KillingFileSystem files(killAt, [] { ::_exit(kKilled); });
    auto w = DatabaseWriter::open(path, files);
    if (!w) ::_exit(1);
    for (int i = 0; i < 51; ++i)
      if (!(*w)->insert("em_takhir", {{"numberh", Value("new" + std::to_string(i))}, {"mosalsal", Value(2.0)}}))
        ::_exit(1);
    ::_exit((*w)->commit().isOk() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A transaction of 51 rows written through a link to the school file, killed at every change it
// makes to the disk in turn. After each kill the file is opened through the link or the real
// path (taking turns): always all 51 rows or none, never a refusal, and the file checks clean.
TEST(SharedFile, AWriteThroughALinkKilledAtAnyStepIsUndoneWholeFromEitherPath) {
  testing::TempCopy folder;
  fs::create_directory(folder.dir() + "/ziro95");
  const std::string real = folder.dir() + "/ziro95/m1AREF.mdb";
  const std::string link = folder.dir() + "/school.mdb";
  const std::string pristine = folder.dir() + "/pristine.mdb";
  makeSchool(pristine, 59);
  ASSERT_EQ(::symlink("ziro95/m1AREF.mdb", link.c_str()), 0);

  int killed = 0;
  bool finished = false;
  for (uint64_t killAt = 1; !finished && killAt < 400; ++killAt) {
    SCOPED_TRACE("killed at change " + std::to_string(killAt));
    fs::copy_file(pristine, real, fs::copy_options::overwrite_existing);
    const int status = killedWrite(link, killAt);
    ASSERT_TRUE(status == 0 || status == kKilled) << "the write failed on its own: " << status;
    finished = status == 0;
    if (!finished) ++killed;

    const std::string first = killAt % 2 ? real : link, second = killAt % 2 ? link : real;
    auto seen = countRows(first);
    ASSERT_TRUE(seen.isOk()) << seen.status().message();
    EXPECT_TRUE(*seen == 59 || *seen == 110) << *seen << " rows";
    if (finished) {
      EXPECT_EQ(*seen, 110u);
    }
    auto again = countRows(second);
    ASSERT_TRUE(again.isOk()) << again.status().message();
    EXPECT_EQ(*again, *seen);
    EXPECT_FALSE(fs::exists(journalPathFor(real))) << "the journal was left behind";
    EXPECT_FALSE(fs::exists(journalPathFor(link))) << "a journal beside the link";
    auto db = Database::open(real);
    ASSERT_TRUE(db.isOk()) << db.status().message();
    auto report = (*db)->check();
    ASSERT_TRUE(report.isOk());
    EXPECT_TRUE(report->problems.empty()) << report->problems.front();
  }
  EXPECT_TRUE(finished) << "the write never got to the end";
  EXPECT_GT(killed, 10) << "too few kill points to mean anything";
  std::cout << "[kill points] " << killed << " kills through a link, each opened through both paths\n";
}

// The link and the real path, and a path with ".." in it, name one journal and one lock.
TEST(SharedFile, EveryPathToOneFileSharesItsLock) {
  testing::TempCopy folder;
  fs::create_directory(folder.dir() + "/ziro95");
  const std::string real = folder.dir() + "/ziro95/m1AREF.mdb";
  makeSchool(real, 1);
  const std::string link = folder.dir() + "/school.mdb";
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  const std::string dotted = folder.dir() + "/ziro95/../ziro95/m1AREF.mdb";
  EXPECT_EQ(DiskFileSystem::instance().resolve(link), DiskFileSystem::instance().resolve(real));
  EXPECT_EQ(DiskFileSystem::instance().resolve(dotted), DiskFileSystem::instance().resolve(real));

  const auto saved = WriteLock::busyTimeout();
  WriteLock::setBusyTimeout(std::chrono::milliseconds(30));
  for (const std::string& holder : {real, link, dotted}) {
    auto held = DatabaseWriter::open(holder);
    ASSERT_TRUE(held.isOk()) << held.status().message();
    for (const std::string& other : {real, link, dotted}) {
      auto second = DatabaseWriter::open(other);
      ASSERT_FALSE(second.isOk()) << holder << " then " << other;
      EXPECT_EQ(second.status().kind(), ErrorKind::Busy) << second.status().message();
    }
  }
  WriteLock::setBusyTimeout(saved);
}

// One process commits batches of rows while this one reads the table in a loop, through the
// store the windows use and through `mdbtool export`. Every count read is one a commit left:
// the first count plus a whole number of batches.
TEST(SharedFile, ReadsWhileAnotherProcessCommitsSeeOnlyWholeCommits) {
  testing::TempCopy folder;
  const std::string path = folder.dir() + "/m1AREF.mdb";
  makeSchool(path, 59);
  constexpr int kBatches = 24;
  constexpr int kBatchRows = 1500;

  pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    for (int b = 0; b < kBatches; ++b) {
      auto w = DatabaseWriter::open(path);
      if (!w) ::_exit(1);
      for (int i = 0; i < kBatchRows; ++i)
        if (!(*w)->insert("em_takhir", {{"numberh", Value("b" + std::to_string(b))}, {"mosalsal", Value(double(i))}}))
          ::_exit(1);
      if (!(*w)->commit()) ::_exit(1);
      w->reset();
      ::usleep(2000);  // room for a reader between two batches
    }
    ::_exit(0);
  }

  int reads = 0, busy = 0, exports = 0;
  std::set<size_t> wrong;
  std::string failure;
  for (int round = 0; round < 5000; ++round) {
    int status = 0;
    const bool done = ::waitpid(writer, &status, WNOHANG) == writer;
    auto seen = countRows(path);
    if (seen) {
      ++reads;
      if ((*seen - 59) % kBatchRows != 0) wrong.insert(*seen);
    } else if (seen.status().kind() == ErrorKind::Busy) {
      ++busy;
    } else if (failure.empty()) {
      failure = seen.status().message();
    }
    std::ostringstream out, err;
    const int rc = mdbtool::run({"export", path, "em_takhir"}, out, err);
    if (rc == 0) {
      ++exports;
      const std::string text = out.str();
      const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) - 1;  // less the header
      if ((lines - 59) % kBatchRows != 0) wrong.insert(lines);
    } else if (err.str().find("saving to it right now") == std::string::npos && failure.empty()) {
      failure = err.str();
    }
    if (done) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << "the writer failed";
      break;
    }
  }
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " counts no commit left, the first " << *wrong.begin();
  EXPECT_GE(reads, 5);
  EXPECT_GE(exports, 5);
  auto last = countRows(path);
  ASSERT_TRUE(last.isOk());
  EXPECT_EQ(*last, 59u + kBatches * kBatchRows);
  std::cout << "[read rounds] " << reads << " store reads and " << exports << " exports during " << kBatches
            << " commits; " << busy << " told busy\n";
}

// A reader finds an interrupted commit's journal (its writer is gone) and undoes it before it
// reads, instead of reading the half-written file through a handle it already had open.
TEST(SharedFile, AReaderUndoesAnInterruptedCommitBeforeReading) {
  testing::TempCopy folder;
  const std::string path = folder.dir() + "/m1AREF.mdb";
  makeSchool(path, 59);
  auto store = data::MdbStore::open(path);
  ASSERT_TRUE(store.isOk()) << store.status().message();
  const auto before = testing::fileBytes(path);

  // Another process starts a commit of 51 rows and is killed after the journal is durable and
  // the file is partly written.
  for (uint64_t killAt = 1; killAt < 400; ++killAt) {
    // Each try starts from the file as the store first read it, with no journal beside it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(before.data()),
                                                static_cast<std::streamsize>(before.size()));
    fs::remove(journalPathFor(path));
    const int status = killedWrite(path, killAt);
    ASSERT_NE(status, 0) << "the commit ended before the file was touched";
    ASSERT_EQ(status, kKilled);
    // Stop at the first kill that leaves a journal and a changed file behind.
    if (fs::exists(journalPathFor(path)) && testing::fileBytes(path) != before) break;
  }
  ASSERT_TRUE(fs::exists(journalPathFor(path)));
  auto rows = (*store)->select({"em_takhir", {}, {"numberh"}});
  ASSERT_TRUE(rows.isOk()) << rows.status().message();
  EXPECT_EQ(rows->rows.size(), 59u);
  EXPECT_EQ(testing::fileBytes(path), before);
  EXPECT_FALSE(fs::exists(journalPathFor(path)));
}

}  // namespace
}  // namespace mdb::write
