// A write killed at every change it makes to the real disk, by a real Windows process: the child
// program appends rows in one transaction through the real files and ends itself with
// TerminateProcess at change k (counted by the same KillingFileSystem the Linux test forks with).
// For every k from the first change to the last, whoever opens the file next must undo the
// interrupted commit: all the rows or none, never a part, no journal left, and the integrity check
// (mdbtool's: pages, row counts, long values, every index) finds nothing the file did not have
// before. The school lies in an Arabic-named folder, so its path reaches the child only whole
// through the wide command line.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "child_process.h"
#include "commands.h"
#include "mdb/database.h"
#include "mdb/database_creator.h"
#include "mdb/database_writer.h"
#include "mdb/read_guard.h"
#include "mdb/table_creator.h"
#include "mdb/write/journal_format.h"
#include "write_child_protocol.h"
#include "write_test_support.h"

namespace {

namespace fs = std::filesystem;
using mdb::Result;
using mdb::write::RecoveryOutcome;
using register_test::ChildProcess;
using register_test::kKilledExit;

struct SweepCase {
  const char* name;
  const char* fixture;  // an Access-made sample to copy; nullptr: a school the engine makes
  const char* table;
  int rows;             // appended in one transaction
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

const SweepCase kCases[] = {
    {"EngineMadeSchool", nullptr, "em_takhir", 51},
    {"AccessMadeJet4", "V2000/delTestV2000.mdb", "Table", 51},
    {"AccessMadeJet3", "V1997/delTestV1997.mdb", "Table", 51},
    {"AccessMadeJet4WithIndexes", "V2000/compIndexTestV2000.mdb", "Table1", 51},  // index pages change too
};

// A school file the engine made: table em_takhir with 59 rows.
void makeSchool(const std::string& path) {
  using mdb::write::testing::column;
  ASSERT_TRUE(mdb::write::createDatabase(path, mdb::write::NewDatabase{}));
  auto w = mdb::write::DatabaseWriter::open(path);
  ASSERT_TRUE(w) << w.status().message();
  auto made = mdb::write::createTable(
      **w, {"em_takhir",
            {column("numberh", mdb::ColumnType::Text, 20), column("mosalsal", mdb::ColumnType::Double),
             column("alsabab", mdb::ColumnType::Text, 50)}});
  ASSERT_TRUE(made) << made.status().message();
  for (int i = 0; i < 59; ++i)
    ASSERT_TRUE((*w)->insert("em_takhir", {{"numberh", mdb::Value(std::to_string(1000 + i))}, {"mosalsal", mdb::Value(1.0)}}));
  ASSERT_TRUE((*w)->commit());
}

// What the next opener finds.
struct Found {
  RecoveryOutcome::Action recovery = RecoveryOutcome::Action::None;
  uint64_t rows = 0;
  std::set<std::string> problems;
};

Result<Found> openAndCheck(const std::string& path, const std::string& table) {
  Found found;
  {
    // Every reader starts here: an interrupted commit is undone before a byte is read.
    auto guard = mdb::ReadGuard::acquire(path);
    if (!guard) return guard.status();
    found.recovery = (*guard)->recovery().action;
    auto db = mdb::Database::open((*guard)->path());
    if (!db) return db.status();
    auto t = (*db)->table(table);
    if (!t) return t.status();
    auto rows = t->countRows();
    if (!rows) return rows.status();
    found.rows = *rows;
  }
  std::ostringstream out, err;
  const int rc = mdbtool::run({"check", path}, out, err);
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("problem: ", 0) == 0) found.problems.insert(line.substr(9));
  if (rc != 0 && found.problems.empty()) return mdb::Status::error(mdb::ErrorCode::Io, "check: " + err.str());
  return found;
}

struct ChildEnd {
  std::optional<DWORD> code;
  std::string output;
};

ChildEnd runWrite(const std::string& path, const SweepCase& c, uint64_t killAt) {
  ChildProcess child(ChildProcess::besideThisProgram(L"" WRITE_CHILD_NAME),
                     {"write", path, c.table, std::to_string(c.rows), std::to_string(killAt)});
  if (!child.started()) return {std::nullopt, child.why()};
  child.closeInput();
  std::string output = child.readAll();
  return {child.wait(), output};
}

class KilledWrite : public ::testing::TestWithParam<SweepCase> {};

TEST_P(KilledWrite, KilledAtEveryChangeTheNextOpenerFindsAllRowsOrNone) {
  const SweepCase& c = GetParam();
  std::optional<std::string> source;
  if (c.fixture != nullptr) {
    source = mdb::write::testing::fixture(c.fixture);
    if (!source) GTEST_SKIP() << "Access-made sample files are absent (../shared/fixtures/access-made)";
  }
  mdb::write::testing::TempCopy folder;
  const fs::path pristine = mdb::pathFromUtf8(folder.dir()) / "pristine.mdb";
  const fs::path schoolFolder = mdb::pathFromUtf8(folder.dir()) / fs::path(u8"مدرسة النور");
  fs::create_directory(schoolFolder);
  const std::string school = mdb::utf8FromPath(schoolFolder / "m1AREF.mdb");
  if (source) {
    fs::copy_file(mdb::pathFromUtf8(*source), pristine);
    fs::permissions(pristine, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  } else {
    ASSERT_NO_FATAL_FAILURE(makeSchool(mdb::utf8FromPath(pristine)));
  }
  // Each run starts from the same bytes, written out: MinGW's std::filesystem::copy_file refuses to
  // copy into the Arabic-named folder under Wine ("File exists" for a file that is not there).
  const std::vector<uint8_t> pristineBytes = mdb::write::testing::fileBytes(mdb::utf8FromPath(pristine));
  auto restore = [&] {
    std::ofstream(mdb::pathFromUtf8(school), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(pristineBytes.data()), static_cast<std::streamsize>(pristineBytes.size()));
  };
  restore();
  auto before = openAndCheck(school, c.table);
  ASSERT_TRUE(before) << before.status().message();
  // What the sample had before we touched it (an Access-made file may carry leftovers), named
  // as the check names them at this path.
  const std::set<std::string> known = before->problems;

  // The whole write, to learn its changes and its result.
  const ChildEnd whole = runWrite(school, c, 0);
  ASSERT_EQ(whole.code, 0u) << whole.output;
  uint64_t changes = 0;
  std::string word;
  ASSERT_TRUE(std::istringstream(whole.output) >> word >> changes && word == "changes") << whole.output;
  auto after = openAndCheck(school, c.table);
  ASSERT_TRUE(after) << after.status().message();
  ASSERT_EQ(after->rows, before->rows + static_cast<uint64_t>(c.rows));
  ASSERT_GT(changes, 5u) << "too few changes to mean anything";

  int rolledBack = 0, discarded = 0, sawAfter = 0;
  for (uint64_t killAt = 1; killAt <= changes; ++killAt) {
    SCOPED_TRACE("killed at change " + std::to_string(killAt) + " of " + std::to_string(changes));
    restore();
    const ChildEnd killed = runWrite(school, c, killAt);
    ASSERT_EQ(killed.code, kKilledExit) << "the write ended otherwise: " << killed.output;

    auto found = openAndCheck(school, c.table);
    ASSERT_TRUE(found) << found.status().message();
    ASSERT_TRUE(found->rows == before->rows || found->rows == after->rows) << found->rows << " rows";
    for (const std::string& p : found->problems)
      EXPECT_TRUE(known.count(p)) << "check: " << p;
    EXPECT_FALSE(fs::exists(mdb::pathFromUtf8(mdb::write::journalPathFor(school)))) << "the journal was left behind";
    rolledBack += found->recovery == RecoveryOutcome::Action::RolledBack;
    discarded += found->recovery == RecoveryOutcome::Action::DiscardedUnfinished;
    sawAfter += found->rows == after->rows;
  }
  // Kills after the file was touched must have been undone, or the sweep never reached them.
  EXPECT_GT(rolledBack, 0);
  std::cout << "[kill points] " << c.name << ": " << changes << " changes, " << rolledBack << " rolled back, "
            << discarded << " unfinished journals removed, " << sawAfter << " found the write whole\n";
}

INSTANTIATE_TEST_SUITE_P(Files, KilledWrite, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
