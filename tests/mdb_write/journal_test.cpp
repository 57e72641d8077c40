// The rollback journal left behind: what every opener does with a journal that undoes an
// interrupted commit, one cut short before the file was touched, and one that cannot be trusted
// (refused, kept, the file untouched); and a commit that cannot create its journal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "../data/program_log_folder.h"
#include "commands.h"
#include "data/mdb_store.h"
#include "data/program_log.h"
#include "mdb/database.h"
#include "mdb/database_creator.h"
#include "mdb/database_writer.h"
#include "mdb/file_system.h"
#include "mdb/journal_recovery.h"
#include "mdb/table_creator.h"
#include "mdb/testing/crash_sweep.h"
#include "mdb/testing/simulated_disk.h"
#include "mdb/write/journal_format.h"
#include "mdb/write/write_lock.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

using mdb::testing::AfterCrash;
using mdb::testing::SimulatedDisk;
using testing::column;
using testing::smallDatabase;

const std::string kPath = "/school/data.mdb";
const std::string kJournal = kPath + "-journal";

Status deleteSome(FileSystem& files) {
  auto w = DatabaseWriter::open(kPath, files);
  if (!w) return w.status();
  auto n = (*w)->remove("Notes", {Condition{"Name", Value(std::string("n7"))}});
  if (!n) return n.status();
  auto m = (*w)->insert("Notes", {{"Name", Value(std::string("added"))}});
  if (!m) return m.status();
  return (*w)->commit();
}

// A disk where a commit was killed after its journal was durable and `dbWrites` of the database's
// pages had landed: a journal that must be applied.
struct Interrupted {
  std::vector<uint8_t> before;
  std::unique_ptr<SimulatedDisk> disk;
};

Interrupted interruptedCommit(int dbWrites = 2) {
  Interrupted s{smallDatabase(), nullptr};
  for (uint64_t point = 1; point < 200; ++point) {
    auto disk = std::make_unique<SimulatedDisk>();
    disk->put(kPath, s.before);
    disk->crashAt(point);
    (void)deleteSome(*disk);
    if (disk->faultedStep().rfind("write", 0) == 0 && disk->faultedStep().find("of " + kPath) != std::string::npos &&
        disk->faultedStep().find("journal") == std::string::npos && --dbWrites == 0) {
      disk->restart(AfterCrash::KeepWritten);
      s.disk = std::move(disk);
      return s;
    }
  }
  ADD_FAILURE() << "no crash point inside the database writes";
  return s;
}

TEST(Journal, AnInterruptedCommitIsRolledBackByEveryOpener) {
  struct Opener {
    const char* name;
    std::function<Status(FileSystem&)> open;
  };
  const Opener openers[] = {
      {"JournalRecovery::recover", [](FileSystem& f) { return JournalRecovery::recover(kPath, f).status(); }},
      {"DatabaseWriter::open", [](FileSystem& f) { return DatabaseWriter::open(kPath, f).status(); }},
      {"MdbStore::open", [](FileSystem& f) { return data::MdbStore::open(kPath, f).status(); }},
  };
  for (const Opener& o : openers) {
    Interrupted s = interruptedCommit();
    ASSERT_TRUE(s.disk);
    ASSERT_TRUE(*s.disk->exists(kJournal));
    ASSERT_NE(*s.disk->bytes(kPath), s.before) << "the crash came after database pages were written";
    Status st = o.open(*s.disk);
    ASSERT_TRUE(st.isOk()) << o.name << ": " << st.message();
    EXPECT_EQ(*s.disk->bytes(kPath), s.before) << o.name;
    EXPECT_FALSE(*s.disk->exists(kJournal)) << o.name;
  }
  Interrupted s = interruptedCommit();
  auto w = DatabaseWriter::open(kPath, *s.disk);
  ASSERT_TRUE(w.isOk());
  EXPECT_TRUE((*w)->recovery().rolledBack());
  EXPECT_EQ((*w)->recovery().journalPath, kJournal);
}

// Recovery stopped at any of its own changes leaves the journal for the next opener, which
// finishes the job: the file as before the interrupted commit.
TEST(Journal, ACrashDuringRecoveryIsUndoneByTheNextOpener) {
  Interrupted s = interruptedCommit();
  ASSERT_TRUE(s.disk);
  const std::vector<uint8_t> file = *s.disk->bytes(kPath), journal = *s.disk->bytes(kJournal);
  uint64_t points = 0;
  for (const auto& plan : mdb::testing::kCrashPlans) {
    auto outcome = mdb::testing::sweepCrashPoints(
        [&] {
          auto disk = std::make_unique<SimulatedDisk>();
          disk->put(kPath, file);
          disk->put(kJournal, journal);
          return disk;
        },
        [](SimulatedDisk& disk) { (void)JournalRecovery::recover(kPath, disk); },
        [&](SimulatedDisk& disk, uint64_t point) {
          const std::string where = std::string(plan.name) + " at change " + std::to_string(point) +
                                    " of the recovery (" + disk.faultedStep() + ")";
          auto again = JournalRecovery::recover(kPath, disk);
          ASSERT_TRUE(again.isOk()) << where << ": " << again.status().message();
          EXPECT_EQ(*disk.bytes(kPath), s.before) << where;
          EXPECT_FALSE(*disk.exists(kJournal)) << where;
        },
        plan);
    EXPECT_GE(outcome.changes, 4u) << "page writes, a resize, a flush, the removal";
    EXPECT_EQ(outcome.crashPoints, outcome.changes);
    points += outcome.crashPoints;
  }
  std::cout << "[crash points] recovery itself: " << points << "\n";
}

// A journal whose header never became durable: the file was never touched; the journal goes.
TEST(Journal, AJournalCutShortBeforeTheFileWasTouchedIsRemoved) {
  const std::vector<uint8_t> before = smallDatabase();
  int cases = 0;
  for (uint64_t point = 1;; ++point) {
    SimulatedDisk disk;
    disk.put(kPath, before);
    disk.crashAt(point);
    (void)deleteSome(disk);
    disk.restart(AfterCrash::KeepWritten);
    if (!*disk.exists(kJournal)) {
      if (point > 1) break;  // no journal: the crash came before its creation, or after the commit point
      continue;
    }
    auto journal = *disk.bytes(kJournal);
    JournalHeader h;
    if (decodeJournalHeader(std::span<const uint8_t>(journal.data(), std::min<size_t>(journal.size(), 512)), h) !=
        JournalHeaderState::Uncommitted)
      break;  // from here on the header is durable
    ++cases;
    ASSERT_EQ(*disk.bytes(kPath), before);
    auto outcome = JournalRecovery::recover(kPath, disk);
    ASSERT_TRUE(outcome.isOk()) << outcome.status().message();
    EXPECT_EQ(outcome->action, RecoveryOutcome::Action::DiscardedUnfinished) << "crash at " << point;
    EXPECT_FALSE(*disk.exists(kJournal));
    EXPECT_EQ(*disk.bytes(kPath), before);
  }
  EXPECT_GE(cases, 3) << "an empty journal, a zero header, records without a header";
}

// Journals that cannot be trusted: refused by every opener, kept, the file untouched.
TEST(Journal, AJournalThatCannotBeTrustedIsRefusedAndKept) {
  struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
    const char* says;
  };
  auto reheader = [](std::vector<uint8_t>& j, const std::function<void(JournalHeader&)>& edit) {
    JournalHeader h;
    ASSERT_EQ(decodeJournalHeader(std::span<const uint8_t>(j.data(), 512), h), JournalHeaderState::Valid);
    edit(h);
    auto bytes = encodeJournalHeader(h);
    std::copy(bytes.begin(), bytes.end(), j.begin());
  };
  const Damage damages[] = {
      {"a header byte flipped", [](auto& j) { j[20] ^= 0x10; }, "header fails its checksum"},
      {"a torn header", [](auto& j) { std::fill(j.begin() + 16, j.begin() + 512, 0); }, "header fails its checksum"},
      {"a byte of a page record flipped", [](auto& j) { j[512 + 8 + 100] ^= 0x01; }, "fails its checksum"},
      {"a record's page number changed", [](auto& j) { j[512] ^= 0x02; }, "fails its checksum"},
      {"records of another journal (other salt)", [&](auto& j) { reheader(j, [](JournalHeader& h) { h.salt ^= 1; }); },
       "fails its checksum"},
      {"the last record cut off", [](auto& j) { j.resize(j.size() - 1); }, "page records"},
      {"one record more than counted", [&](auto& j) { reheader(j, [](JournalHeader& h) { h.records += 1; }); },
       "page records"},
      {"another page size", [&](auto& j) { reheader(j, [](JournalHeader& h) { h.pageSize = 2048; }); }, "page size"},
      {"an original size past the file",
       [&](auto& j) { reheader(j, [](JournalHeader& h) { h.originalSize += 4096 * 100; }); },
       "does not match the file"},
  };
  for (const Damage& d : damages) {
    Interrupted s = interruptedCommit();
    ASSERT_TRUE(s.disk);
    std::vector<uint8_t> journal = *s.disk->bytes(kJournal);
    d.apply(journal);
    s.disk->put(kJournal, journal);
    const std::vector<uint8_t> file = *s.disk->bytes(kPath);
    for (int opener = 0; opener < 3; ++opener) {
      Status st = opener == 0   ? JournalRecovery::recover(kPath, *s.disk).status()
                  : opener == 1 ? DatabaseWriter::open(kPath, *s.disk).status()
                                : data::MdbStore::open(kPath, *s.disk).status();
      ASSERT_FALSE(st.isOk()) << d.name << ", opener " << opener;
      EXPECT_EQ(st.code(), ErrorCode::Refused) << d.name;
      EXPECT_NE(st.message().find(kJournal), std::string::npos) << d.name << ": " << st.message();
      EXPECT_NE(st.message().find(d.says), std::string::npos) << d.name << ": " << st.message();
      EXPECT_NE(st.message().find("interrupted write must be undone first"), std::string::npos) << st.message();
      EXPECT_EQ(*s.disk->bytes(kJournal), journal) << d.name << ": the journal must be kept as it is";
      EXPECT_EQ(*s.disk->bytes(kPath), file) << d.name << ": nothing may be applied";
    }
  }
}

// Another program (which knows nothing of our journal) changed the file after the crash: a
// rollback would write old pages over its newer ones or cut off what it added, so every opener
// refuses, and the journal and the file stay as they are.
TEST(Journal, AFileChangedByAnotherProgramAfterTheCrashIsRefused) {
  struct Change {
    const char* name;
    std::function<void(std::vector<uint8_t>&, const JournalHeader&, uint32_t journaledPage)> apply;
  };
  const Change changes[] = {
      {"a byte of a journaled page changed",
       [](auto& f, const JournalHeader& h, uint32_t page) { f[uint64_t{page} * h.pageSize + 700] ^= 0x5A; }},
      {"a journaled page's last sector rewritten",
       [](auto& f, const JournalHeader& h, uint32_t page) {
         std::fill_n(f.begin() + (uint64_t{page} + 1) * h.pageSize - 512, 512, uint8_t{0x33});
       }},
      {"a page appended past the new end",
       [](auto& f, const JournalHeader& h, uint32_t) { f.resize(h.newSize + h.pageSize, uint8_t{0x41}); }},
      {"the file grown with zeros past the new end",
       [](auto& f, const JournalHeader& h, uint32_t) { f.resize(h.newSize + h.pageSize, 0); }},
      {"the file cut below its old size",
       [](auto& f, const JournalHeader& h, uint32_t) { f.resize(h.originalSize - h.pageSize); }},
  };
  for (const Change& c : changes) {
    Interrupted s = interruptedCommit();
    ASSERT_TRUE(s.disk);
    const std::vector<uint8_t> journal = *s.disk->bytes(kJournal);
    JournalHeader h;
    ASSERT_EQ(decodeJournalHeader(std::span<const uint8_t>(journal.data(), 512), h), JournalHeaderState::Valid);
    ASSERT_GE(h.records, 1u);
    const uint32_t page = journal[512] | journal[513] << 8 | journal[514] << 16 | uint32_t{journal[515]} << 24;
    std::vector<uint8_t> file = *s.disk->bytes(kPath);
    c.apply(file, h, page);
    s.disk->put(kPath, file);
    for (int opener = 0; opener < 3; ++opener) {
      Status st = opener == 0   ? JournalRecovery::recover(kPath, *s.disk).status()
                  : opener == 1 ? DatabaseWriter::open(kPath, *s.disk).status()
                                : data::MdbStore::open(kPath, *s.disk).status();
      ASSERT_FALSE(st.isOk()) << c.name << ", opener " << opener;
      EXPECT_EQ(st.code(), ErrorCode::Refused) << c.name;
      EXPECT_NE(st.message().find(kJournal), std::string::npos) << c.name << ": " << st.message();
      EXPECT_NE(st.message().find("changed by another program after it"), std::string::npos)
          << c.name << ": " << st.message();
      EXPECT_EQ(*s.disk->bytes(kJournal), journal) << c.name << ": the journal must be kept as it is";
      EXPECT_EQ(*s.disk->bytes(kPath), file) << c.name << ": nothing may be applied";
    }
  }
}

// Passes everything to the disk but fails the chosen writes to the database, counted from arm().
class FailingDatabaseWrites final : public FileSystem {
 public:
  explicit FailingDatabaseWrites(SimulatedDisk& disk) : disk_(disk) {}
  void arm(std::set<int> failing) {
    failing_ = std::move(failing);
    writes_ = 0;
  }

  Result<std::unique_ptr<FileBackend>> open(const std::string& path, bool writable) override {
    auto file = disk_.open(path, writable);
    if (!file || path != kPath) return file;
    return std::unique_ptr<FileBackend>(std::make_unique<Backend>(std::move(*file), *this));
  }
  Result<std::unique_ptr<FileBackend>> create(const std::string& path) override { return disk_.create(path); }
  Result<bool> exists(const std::string& path) override { return disk_.exists(path); }
  Status remove(const std::string& path) override { return disk_.remove(path); }
  Status syncFolderOf(const std::string& path) override { return disk_.syncFolderOf(path); }
  bool sharedWithOtherPrograms() const override { return false; }

 private:
  class Backend final : public FileBackend {
   public:
    Backend(std::unique_ptr<FileBackend> inner, FailingDatabaseWrites& owner)
        : inner_(std::move(inner)), owner_(owner) {}
    const std::string& name() const override { return inner_->name(); }
    bool writable() const override { return inner_->writable(); }
    Result<uint64_t> size() override { return inner_->size(); }
    Status read(uint64_t o, std::span<uint8_t> out) override { return inner_->read(o, out); }
    Status write(uint64_t o, std::span<const uint8_t> b) override {
      if (owner_.failing_.count(++owner_.writes_)) return Status::error(ErrorCode::Io, "write failed (on purpose)");
      return inner_->write(o, b);
    }
    Status resize(uint64_t n) override { return inner_->resize(n); }
    Status flush() override { return inner_->flush(); }

   private:
    std::unique_ptr<FileBackend> inner_;
    FailingDatabaseWrites& owner_;
  };
  SimulatedDisk& disk_;
  std::set<int> failing_;
  int writes_ = 0;
};

// A commit through MdbStore fails, and so does its own undo: the journal is left. The store puts
// the file back before reading it again, so reads never see the half-written file.
TEST(Journal, MdbStoreUndoesAFailedCommitBeforeReadingAgain) {
  SimulatedDisk disk;
  disk.put(kPath, smallDatabase());
  const std::vector<uint8_t> before = *disk.bytes(kPath);
  FailingDatabaseWrites files(disk);
  auto store = data::MdbStore::open(kPath, files);
  ASSERT_TRUE(store.isOk()) << store.status().message();
  ASSERT_TRUE((*store)->begin().isOk());
  ASSERT_TRUE((*store)->append("Notes", {{"Name", Value(std::string("lost"))}}).isOk());
  files.arm({2, 3});  // the commit's second page write, then the undo's first write
  Status st = (*store)->commit();
  ASSERT_FALSE(st.isOk());
  EXPECT_NE(st.message().find("write failed (on purpose)"), std::string::npos) << st.message();
  EXPECT_FALSE(*disk.exists(kJournal)) << st.message();
  EXPECT_EQ(*disk.bytes(kPath), before);
  auto rows = (*store)->select(data::Query{"Notes", {}, {"Name"}});
  ASSERT_TRUE(rows.isOk()) << rows.status().message();
  EXPECT_EQ(rows->rows.size(), 30u);
}

// The folder refuses new files: the commit is refused before the file is touched.
TEST(Journal, ACommitThatCannotCreateItsJournalWritesNothing) {
  {
    SimulatedDisk disk;
    disk.put(kPath, smallDatabase());
    const auto before = *disk.bytes(kPath);
    auto w = DatabaseWriter::open(kPath, disk);
    ASSERT_TRUE(w.isOk());
    ASSERT_TRUE((*w)->insert("Notes", {{"Name", Value(std::string("x"))}}).isOk());
    disk.failAt(1);  // the journal's creation
    Status st = (*w)->commit();
    ASSERT_FALSE(st.isOk());
    EXPECT_NE(st.message().find(kJournal), std::string::npos) << st.message();
    EXPECT_NE(st.message().find("nothing was written"), std::string::npos) << st.message();
    EXPECT_EQ(*disk.bytes(kPath), before);
    EXPECT_FALSE(*disk.exists(kJournal));
  }
}

// On real files: a journal left beside the file is rolled back by the program's store (and
// logged) and by mdbtool; while another program holds the file it is refused as busy (a journal
// beside a held file is that program's commit in progress), after a wait, and kept.
TEST(Journal, RealFilesAreRolledBackLoggedAndRefusedWhileLocked) {
  Interrupted s = interruptedCommit();
  ASSERT_TRUE(s.disk);
  testing::TempCopy folder;
  const std::string path = folder.dir() + "/school.mdb";
  // The journal as the engine names it: beside the file's one resolved name (on Windows, with the
  // system's separators and long names).
  auto resolvedJournal = [&] { return DiskFileSystem::instance().resolve(path) + "-journal"; };
  auto put = [&](const std::string& p, const std::vector<uint8_t>& b) {
    std::ofstream(pathFromUtf8(p), std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  };
  auto leaveJournal = [&] {
    put(path, *s.disk->bytes(kPath));
    put(path + "-journal", *s.disk->bytes(kJournal));
  };

  leaveJournal();
  {
    auto held = WriteLock::acquire(path);  // another program has the file
    ASSERT_TRUE(held.isOk());
    const auto saved = WriteLock::busyTimeout();
    WriteLock::setBusyTimeout(std::chrono::milliseconds(50));
    auto store = data::MdbStore::open(path);
    WriteLock::setBusyTimeout(saved);
    ASSERT_FALSE(store.isOk());
    EXPECT_EQ(store.status().kind(), ErrorKind::Busy) << store.status().message();
    EXPECT_NE(store.status().message().find(resolvedJournal()), std::string::npos) << store.status().message();
    EXPECT_TRUE(std::filesystem::exists(pathFromUtf8(path + "-journal")));
  }

  const std::string state = folder.dir() + "/state";
  auto store = [&] {
    register_test::ProgramLogFolder log(state);
    return data::MdbStore::open(path);
  }();
  ASSERT_TRUE(store.isOk()) << store.status().message();
  EXPECT_EQ(testing::fileBytes(path), s.before);
  EXPECT_FALSE(std::filesystem::exists(pathFromUtf8(path + "-journal")));
  std::ifstream log(pathFromUtf8(state + "/register/register.log"));
  std::stringstream logged;
  logged << log.rdbuf();
  EXPECT_NE(logged.str().find("rolled back an interrupted write from " + resolvedJournal()), std::string::npos)
      << logged.str();

  leaveJournal();
  std::ostringstream out, err;
  EXPECT_EQ(mdbtool::run({"check", path}, out, err), 0) << err.str();
  EXPECT_NE(err.str().find("rolled back an interrupted write"), std::string::npos) << err.str();
  EXPECT_EQ(testing::fileBytes(path), s.before);

  // A commit on real files leaves no journal behind.
  auto w = DatabaseWriter::open(path);
  ASSERT_TRUE(w.isOk());
  ASSERT_TRUE((*w)->insert("Notes", {{"Name", Value(std::string("real"))}}).isOk());
  ASSERT_TRUE((*w)->commit().isOk());
  EXPECT_FALSE(std::filesystem::exists(pathFromUtf8(path + "-journal")));
}

}  // namespace
}  // namespace mdb::write
