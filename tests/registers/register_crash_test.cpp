// The register's clicks on demo school files, stopped at every change they make to the disk (the
// files and their rollback journal in memory, opened through the program's store): a killed
// process, a power cut losing unflushed writes, a torn write. The next opener must find the school
// file exactly as before the click or exactly as after it: all 30 rows of an add or none, a
// removal with all its renumbering or none.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "data/mdb_store.h"
#include "data/school_tables.h"
#include "demo_drive.h"
#include "mdb/database.h"
#include "mdb/file_system.h"
#include "mdb/journal_recovery.h"
#include "mdb/testing/crash_sweep.h"
#include "mdb/write/journal_format.h"
#include "registers/register_session.h"

namespace registers {
namespace {

namespace fs = std::filesystem;
using data::RegisterKind;
using mdb::testing::CrashPlan;
using mdb::testing::SimulatedDisk;

uint64_t gCrashPoints = 0;
class CrashPointTotal : public ::testing::Environment {
 public:
  void TearDown() override {
    std::cout << "[crash points] register clicks: " << gCrashPoints << " crash points tried\n";
  }
};
const auto* const kTotal = ::testing::AddGlobalTestEnvironment(new CrashPointTotal);

const DateBoxes kDay1{"1", "1", "1448"}, kDay2{"2", "1", "1448"}, kDay3{"3", "1", "1448"};

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(mdb::pathFromUtf8(path), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The demo drive's files, as a disk holds them before a click.
using Files = std::map<std::string, std::vector<uint8_t>>;

std::unique_ptr<SimulatedDisk> diskWith(const Files& files) {
  auto disk = std::make_unique<SimulatedDisk>();
  for (const auto& [path, bytes] : files) disk->put(path, bytes);
  return disk;
}

struct Click {
  std::string name;
  RegisterKind kind;
  size_t school;
  DateBoxes date;
  bool add;
  std::vector<std::string> names;
  EntryInput input;
};

// A register session over the disk with the click's school chosen; runs the click. Loading and
// choosing the school only read, so a crash armed before counts the click's changes alone.
mdb::Status runClick(SimulatedDisk& disk, const std::string& folder, const Click& c) {
  data::MdbStoreOpener stores(disk);
  data::ActiveSchool active;
  RegisterSession s(c.kind, stores, active, data::SchoolFiles(folder));
  if (auto loaded = s.load(); !loaded) return loaded.status();
  if (auto chosen = s.selectSchool(c.school, c.date); !chosen) return chosen.status();
  if (c.add) return s.add(c.names, c.date, c.input).status();
  return s.remove(c.names, c.date).status();
}

class RegisterCrash : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    folder = (fs::temp_directory_path() /
              ("register-crash-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam())))
                 .string();
    fs::remove_all(folder);
    auto written = demo::writeDemoDrive(folder, 2026, 12, 16);
    ASSERT_TRUE(written.isOk()) << written.message();
    for (const auto& entry : fs::directory_iterator(folder))
      // Named as the program names them, folder + "/" + name, whatever separator the system uses.
      if (entry.is_regular_file())
        files[folder + "/" + mdb::utf8FromPath(entry.path().filename())] = readBytes(mdb::utf8FromPath(entry.path()));
    // The roster, to tick names from.
    data::MdbStoreOpener stores;
    data::ActiveSchool active;
    RegisterSession s(RegisterKind::Lateness, stores, active, data::SchoolFiles(folder));
    ASSERT_TRUE(s.load().isOk());
    ASSERT_TRUE(s.selectSchool(GetParam(), kDay1).isOk());
    present = s.view().present;
    schoolPath = s.schoolPath();
  }
  void TearDown() override { fs::remove_all(folder); }

  // Sweeps every crash point of the click on `start`; returns the points tried.
  uint64_t sweep(const Files& start, const Click& click, const CrashPlan& plan) {
    // The file before and after the click, run to its end.
    auto reference = diskWith(start);
    mdb::Status done = runClick(*reference, folder, click);
    EXPECT_TRUE(done.isOk()) << click.name << ": " << done.message();
    const std::vector<uint8_t> before = start.at(schoolPath), after = *reference->bytes(schoolPath);
    EXPECT_NE(before, after);
    const auto rowsBefore = rowsOf(*diskWith(start), click), rowsAfter = rowsOf(*reference, click);

    auto outcome = mdb::testing::sweepCrashPoints(
        [&] { return diskWith(start); }, [&](SimulatedDisk& disk) { (void)runClick(disk, folder, click); },
        [&](SimulatedDisk& disk, uint64_t point) {
          const std::string where = click.name + ", " + plan.name + " at change " + std::to_string(point) + " (" +
                                    disk.faultedStep() + ")";
          // The program's store is the next opener.
          auto store = data::MdbStore::open(schoolPath, disk);
          ASSERT_TRUE(store.isOk()) << where << ": " << store.status().message();
          EXPECT_FALSE(*disk.exists(mdb::write::journalPathFor(schoolPath))) << where;
          const auto bytes = *disk.bytes(schoolPath);
          EXPECT_TRUE(bytes == before || bytes == after) << where << ": the school file is neither before nor after";
          auto rows = rowsOf(disk, click);
          EXPECT_TRUE(rows == rowsBefore || rows == rowsAfter) << where << ": rows neither before nor after";
          auto file = disk.open(schoolPath, false);
          ASSERT_TRUE(file.isOk());
          auto db = mdb::Database::open(std::move(*file));
          ASSERT_TRUE(db.isOk()) << where;
          auto report = (*db)->check();
          ASSERT_TRUE(report.isOk()) << where;
          EXPECT_TRUE(report->problems.empty()) << where << ": " << report->problems.front();
          EXPECT_TRUE(report->notes.empty()) << where << ": " << report->notes.front();
          if (point % 4 == 1) expectMdbExportReads(bytes, click, rows.size(), where);
        },
        plan);
    EXPECT_GT(outcome.changes, 0u) << click.name;
    EXPECT_EQ(outcome.crashPoints, outcome.changes) << click.name;
    return outcome.crashPoints;
  }

  const char* tableOf(const Click& c) const {
    return c.kind == RegisterKind::Lateness ? data::tables::kLateness : data::tables::kAbsence;
  }

  std::vector<std::vector<mdb::Value>> rowsOf(SimulatedDisk& disk, const Click& c) {
    auto store = data::MdbStore::open(schoolPath, disk);
    EXPECT_TRUE(store.isOk()) << store.status().message();
    if (!store) return {};
    auto rows = (*store)->select({tableOf(c), {}, {}});
    EXPECT_TRUE(rows.isOk()) << rows.status().message();
    std::vector<std::vector<mdb::Value>> out;
    if (rows)
      for (auto& r : rows->rows) out.push_back(r.values);
    return out;
  }

  void expectMdbExportReads(const std::vector<uint8_t>& bytes, const Click& c, size_t rows, const std::string& where) {
    static const bool haveMdbTools = std::system("command -v mdb-export > /dev/null 2>&1") == 0;
    if (!haveMdbTools) return;
    const std::string file = folder + "/exported.mdb";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    FILE* pipe = popen(("mdb-export '" + file + "' " + tableOf(c) + " 2>/dev/null | wc -l").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[64] = {0};
    size_t n = fread(line, 1, sizeof line - 1, pipe);
    int status = pclose(pipe);
    (void)n;
    EXPECT_EQ(status, 0) << where;
    EXPECT_GE(static_cast<size_t>(std::atoi(line)), rows + 1) << where << ": mdb-export lists fewer rows";
  }

  std::string folder, schoolPath;
  Files files;
  std::vector<std::string> present;
};

TEST_P(RegisterCrash, AnAddOf30AndARemovalWithRenumberingAreWholeOrAbsent) {
  // Thirty where the school has them (the Jet 3 demo school has fewer: all but five).
  ASSERT_GE(present.size(), 20u);
  const size_t many = std::min<size_t>(30, present.size() - 5);
  std::vector<std::string> ticked(present.begin(), present.begin() + many);
  std::vector<std::string> five(present.end() - 5, present.end());
  const EntryInput input{1, "زحام مروري", "1", "30"};
  const Click add{"a lateness add of " + std::to_string(many) + " employees",
                  RegisterKind::Lateness,
                  GetParam(),
                  kDay1,
                  true,
                  ticked,
                  input};

  // For the removal: five employees late on three days; the middle day's rows go and the third
  // day's rows are renumbered.
  Files prepared = files;
  {
    auto disk = diskWith(files);
    for (const DateBoxes& d : {kDay1, kDay2, kDay3}) {
      Click c{"prepare", RegisterKind::Lateness, GetParam(), d, true, five, input};
      ASSERT_TRUE(runClick(*disk, folder, c).isOk());
    }
    prepared[schoolPath] = *disk->bytes(schoolPath);
  }
  const Click remove{"a lateness removal with renumbering", RegisterKind::Lateness, GetParam(), kDay2, false, five, {}};

  uint64_t points = 0;
  for (const CrashPlan& plan : mdb::testing::kCrashPlans) {
    points += sweep(files, add, plan);
    if (HasFailure()) return;
    points += sweep(prepared, remove, plan);
    if (HasFailure()) return;
  }
  gCrashPoints += points;
  std::cout << "[crash points] school " << GetParam() << ": " << points << "\n";
}

// School index 0 is a Jet 4 file, index 2 a Jet 3 (code page 1256) file.
INSTANTIATE_TEST_SUITE_P(DemoSchools, RegisterCrash, ::testing::Values(size_t{0}, size_t{2}));

}  // namespace
}  // namespace registers
