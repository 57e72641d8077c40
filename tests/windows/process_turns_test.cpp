// Writers and readers in separate Windows processes on one school file. Two writer processes
// appending at once take turns: whoever finds the other mid-commit waits for it or is told the
// file is busy, and never takes the other's journal for an interrupted write. A reader running
// while another process commits sees only what a commit left, never half of one.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "child_process.h"
#include "commands.h"
#include "data/mdb_store.h"
#include "mdb/database.h"
#include "mdb/write/journal_format.h"
#include "write_test_support.h"

namespace {

namespace fs = std::filesystem;
using register_test::ChildProcess;

std::wstring writeChild() { return ChildProcess::besideThisProgram(L"" WRITE_CHILD_NAME); }

TEST(WriterProcesses, TwoWritersTakeTurnsAndTheLoserWaitsOrIsToldTheFileIsBusy) {
  mdb::write::testing::TempCopy folder;
  const std::string path = mdb::write::testing::makeNotesSchool(folder, "م1AREF.mdb");
  constexpr int kRounds = 40;

  ChildProcess first(writeChild(), {"turns", path, std::to_string(kRounds), "w0"});
  ChildProcess second(writeChild(), {"turns", path, std::to_string(kRounds), "w1"});
  ASSERT_TRUE(first.started()) << first.why();
  ASSERT_TRUE(second.started()) << second.why();
  // Both are up before either starts, so their rounds can overlap; how often they meet is the
  // scheduler's to say (a run with no round told busy passes too). The meeting itself, a writer
  // finding another mid-commit, is made certain in HeldByAnotherProcess.
  first.writeLine("go");
  second.writeLine("go");

  int appended = 0, busy = 0;
  for (ChildProcess* writer : {&first, &second}) {
    SCOPED_TRACE(writer == &first ? "the first writer" : "the second writer");
    std::istringstream counts(writer->readLine().value_or(""));
    const std::string wrong = writer->readLine().value_or("(no report)");
    ASSERT_EQ(writer->wait(), 0u);
    int mine = -1, told = -1;
    ASSERT_TRUE(counts >> mine >> told);
    EXPECT_EQ(wrong, "");
    EXPECT_EQ(mine + told, kRounds) << "every round appended or was told the file is busy";
    appended += mine;
    busy += told;
  }

  EXPECT_FALSE(fs::exists(mdb::pathFromUtf8(mdb::write::journalPathFor(path)))) << "no journal left behind";
  auto db = mdb::Database::open(path);
  ASSERT_TRUE(db) << db.status().message();
  auto notes = (*db)->table("Notes");
  ASSERT_TRUE(notes) << notes.status().message();
  EXPECT_EQ((*notes).countRows().value(), static_cast<uint64_t>(appended));
  auto report = (*db)->check();
  ASSERT_TRUE(report) << report.status().message();
  EXPECT_TRUE(report->problems.empty()) << report->problems.front();
  std::cout << "[turns] " << appended << " rows appended by two processes, " << busy << " rounds told busy\n";
}

// The count a reader sees through the store the windows use.
mdb::Result<size_t> countThroughTheStore(const std::string& path) {
  auto store = data::MdbStore::open(path);
  if (!store) return store.status();
  auto rows = (*store)->select({"Notes", {}, {"Name"}});
  if (!rows) return rows.status();
  return rows->rows.size();
}

TEST(WriterProcesses, ReadsWhileAnotherProcessCommitsSeeOnlyWholeCommits) {
  mdb::write::testing::TempCopy folder;
  const std::string path = mdb::write::testing::makeNotesSchool(folder, "م1AREF.mdb");
  constexpr int kBatches = 16;
  constexpr int kBatchRows = 1000;

  ChildProcess writer(writeChild(), {"commit-batches", path, "Notes", std::to_string(kBatches), std::to_string(kBatchRows)});
  ASSERT_TRUE(writer.started()) << writer.why();
  writer.closeInput();

  int reads = 0, exports = 0, busy = 0;
  std::set<size_t> seen, wrong;
  std::string failure;
  bool done = false;
  for (int round = 0; !done && round < 5000; ++round) {
    done = writer.ended();  // one more round after the writer's end
    if (auto count = countThroughTheStore(path)) {
      ++reads;
      seen.insert(*count);
      if (*count % kBatchRows != 0) wrong.insert(*count);
    } else if (count.status().kind() == mdb::ErrorKind::Busy) {
      ++busy;
    } else if (failure.empty()) {
      failure = count.status().message();
    }
    std::ostringstream out, err;
    if (mdbtool::run({"export", path, "Notes"}, out, err) == 0) {
      ++exports;
      const std::string text = out.str();
      const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) - 1;  // less the header
      seen.insert(lines);
      if (lines % kBatchRows != 0) wrong.insert(lines);
    } else if (err.str().find("saving to it right now") == std::string::npos && failure.empty()) {
      failure = err.str();
    }
    // Room for the writer between two rounds: Windows grants a byte-range lock to whoever asks
    // first, so readers that never pause can keep a writer waiting past its patience on a loaded
    // machine (the Linux test's writer pauses between batches for the same reason).
    ::Sleep(2);
  }
  EXPECT_EQ(writer.wait(), 0u) << "the writer failed";
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " counts no commit left, the first " << *wrong.begin();
  // Reads fell between the commits, not only before the first and after the last.
  EXPECT_GE(seen.size(), 3u);
  auto last = countThroughTheStore(path);
  ASSERT_TRUE(last) << last.status().message();
  EXPECT_EQ(*last, static_cast<size_t>(kBatches * kBatchRows));
  std::cout << "[read rounds] " << reads << " store reads and " << exports << " exports during " << kBatches
            << " commits by another process, " << seen.size() << " different counts; " << busy << " told busy\n";
}

}  // namespace
