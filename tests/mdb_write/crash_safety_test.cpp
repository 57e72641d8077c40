// Crash safety of commits: each write operation is stopped at every change it makes to the disk
// (the database and its rollback journal, in memory), for a killed process, a power cut that
// loses unflushed writes, and a torn write; the next opener must find exactly the file before or
// exactly the file after the operation, sound by our integrity check and readable by mdb-export.
// The same operations with one change failing (not crashing) must leave the file as before, at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>

#include "mdb/database.h"
#include "mdb/database_creator.h"
#include "mdb/database_writer.h"
#include "mdb/index/index_checker.h"
#include "mdb/journal_recovery.h"
#include "mdb/table_creator.h"
#include "mdb/testing/crash_sweep.h"
#include "mdb/write/database_writer_impl.h"
#include "mdb/write/journal_format.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

using mdb::testing::AfterCrash;
using mdb::testing::CrashPlan;
using mdb::testing::SimulatedDisk;
using testing::column;

const std::string kPath = "/school/data.mdb";
uint64_t gCrashPoints = 0;

// The total over the whole run, for the report.
class CrashPointTotal : public ::testing::Environment {
 public:
  void TearDown() override {
    std::cout << "[crash points] engine operations: " << gCrashPoints << " crash points tried\n";
  }
};
const auto* const kTotal = ::testing::AddGlobalTestEnvironment(new CrashPointTotal);

using TableRows = std::vector<std::vector<Value>>;

// A prepared database and one operation on it.
struct Operation {
  std::string name;
  std::vector<uint8_t> before;
  std::string table;
  std::function<Status(DatabaseWriter&)> change;
  std::set<std::string> knownProblems = {};  // left in the sample by the tools that made it
};

Result<TableRows> rowsOf(FileSystem& files, const std::string& table, std::vector<std::string>* problems = nullptr) {
  auto file = files.open(kPath, false);
  if (!file) return file.status();
  auto db = Database::open(std::move(*file));
  if (!db) return db.status();
  if (problems) {
    auto report = (*db)->check();
    if (!report) return report.status();
    *problems = report->problems;
    for (const auto& name : (*db)->tableNames(true)) {
      auto t = (*db)->table(name);
      if (!t) continue;
      auto indexes = index::IndexChecker::checkTable(*t);
      if (!indexes) problems->push_back(indexes.status().message());
      else
        for (const auto& p : indexes->problems) problems->push_back("table " + name + ": " + p);
    }
  }
  auto t = (*db)->table(table);
  if (!t) return t.status();
  auto rows = t->read();
  if (!rows) return rows.status();
  TableRows out;
  for (auto& r : *rows) out.push_back(std::move(r.values));
  return out;
}

std::unique_ptr<SimulatedDisk> diskWith(const std::vector<uint8_t>& bytes) {
  auto disk = std::make_unique<SimulatedDisk>();
  disk->put(kPath, bytes);
  return disk;
}

// Runs the operation to its end on a fresh disk (commit included); the error, if any.
Status runOperation(SimulatedDisk& disk, const Operation& op) {
  auto w = DatabaseWriter::open(kPath, disk);
  if (!w) return w.status();
  Status st = op.change(**w);
  if (!st.isOk()) return st;
  return (*w)->commit();
}

// What every state the next process can find must be: one of two files.
struct Expected {
  std::vector<uint8_t> before, after;
  TableRows rowsBefore, rowsAfter;
};

Expected expectedOf(const Operation& op) {
  Expected e;
  e.before = op.before;
  auto disk = diskWith(op.before);
  e.rowsBefore = *rowsOf(*disk, op.table);
  Status st = runOperation(*disk, op);
  EXPECT_TRUE(st.isOk()) << op.name << ": " << st.message();
  e.after = *disk->bytes(kPath);
  e.rowsAfter = *rowsOf(*disk, op.table);
  EXPECT_NE(e.before, e.after);
  EXPECT_NE(e.rowsBefore, e.rowsAfter) << op.name << " must change the table's rows";
  return e;
}

// Which of the two images have had the slow checks (rows, integrity, mdb-export) in a sweep. A
// recovered file byte for byte equal to one of them needs them no more than once: the same
// bytes read the same.
struct CheckedImages {
  bool before = false, after = false;
};

// The file as the next opener finds it, after recovery.
void expectWholeState(SimulatedDisk& disk, const Operation& op, const Expected& e, const std::string& where,
                      CheckedImages& checked) {
  auto recovered = JournalRecovery::recover(kPath, disk);
  ASSERT_TRUE(recovered.isOk()) << where << ": " << recovered.status().message();
  EXPECT_FALSE(*disk.exists(journalPathFor(kPath))) << where;
  const std::vector<uint8_t> bytes = *disk.bytes(kPath);
  const bool isBefore = bytes == e.before, isAfter = bytes == e.after;
  EXPECT_TRUE(isBefore || isAfter) << where << ": the file is neither as before nor as after the operation";
  if ((isBefore && checked.before) || (isAfter && checked.after)) return;
  checked.before |= isBefore;
  checked.after |= isAfter;
  std::vector<std::string> problems;
  auto rows = rowsOf(disk, op.table, &problems);
  ASSERT_TRUE(rows.isOk()) << where << ": " << rows.status().message();
  for (const auto& p : problems) EXPECT_TRUE(op.knownProblems.count(p)) << where << ": " << p;
  EXPECT_TRUE(*rows == e.rowsBefore || *rows == e.rowsAfter) << where << ": rows neither before nor after";
  if (testing::haveMdbTools()) {
    const std::string file = "/tmp/crash-safety-" + std::to_string(::getpid()) + ".mdb";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    int status = -1;
    testing::run("mdb-export '" + file + "' '" + op.table + "' > /dev/null 2>&1", &status);
    EXPECT_EQ(status, 0) << where << ": mdb-export cannot read the file";
    EXPECT_EQ(testing::mdbExport(file, op.table).size(), rows->size()) << where << ": mdb-export sees other rows";
    std::remove(file.c_str());
  }
}

// ---- Preparing the databases -------------------------------------------------------------

TableSpec notesTable() {
  return TableSpec{"Notes",
                   {column("Id", ColumnType::Long, 0, true), column("Name", ColumnType::Text, 200),
                    column("Body", ColumnType::Memo)}};
}

FieldValues noteRow(int i, size_t nameLength = 12) {
  std::string name = "note " + std::to_string(i);
  while (name.size() < nameLength) name += static_cast<char>('a' + (name.size() * 7 + i) % 26);
  return {{"Name", Value(name)}, {"Body", Value("body of " + std::to_string(i))}};
}

// A new database (Jet 4, or Jet 3 in code page 1256) with an empty Notes table, as bytes.
std::vector<uint8_t> emptyNotesDatabase(bool jet4) {
  testing::TempCopy folder;
  const std::string path = folder.dir() + "/new.mdb";
  EXPECT_TRUE(createDatabase(path, NewDatabase{jet4, uint16_t(jet4 ? 1252 : 1256)}).isOk());
  auto w = DatabaseWriter::open(path);
  EXPECT_TRUE(w.isOk());
  EXPECT_TRUE(createTable(**w, notesTable()).isOk());
  EXPECT_TRUE((*w)->commit().isOk());
  return testing::fileBytes(path);
}

size_t pagesOfType(const std::vector<uint8_t>& bytes, size_t pageSize, std::initializer_list<uint8_t> types) {
  size_t n = 0;
  for (size_t at = pageSize; at + pageSize <= bytes.size(); at += pageSize)
    for (uint8_t t : types) n += bytes[at] == t;
  return n;
}

// Appends rows one commit at a time (in memory, no journal) until the next one would add a
// page of one of `types`; returns the file just before that row and the row's number.
std::pair<std::vector<uint8_t>, int> fillUntilNextRowAdds(std::vector<uint8_t> start, const std::string& table,
                                                          const std::function<FieldValues(int)>& row,
                                                          std::initializer_list<uint8_t> types) {
  MemoryFileBackend file(std::move(start));
  auto w = DatabaseWriter::overBackend(file);
  EXPECT_TRUE(w.isOk());
  const size_t pageSize = implOf(**w).facts().isJet4() ? 4096 : 2048;
  for (int i = 0; i < 5000; ++i) {
    std::vector<uint8_t> before = file.bytes();
    auto r = (*w)->insert(table, row(i));
    EXPECT_TRUE(r.isOk()) << r.status().message();
    EXPECT_TRUE((*w)->commit().isOk());
    if (pagesOfType(file.bytes(), pageSize, types) > pagesOfType(before, pageSize, types)) return {before, i};
  }
  ADD_FAILURE() << "no row added a page";
  return {file.bytes(), 0};
}

std::vector<Operation> generatedOperations(bool jet4) {
  const std::string v = jet4 ? " (Jet 4)" : " (Jet 3)";
  std::vector<uint8_t> empty = emptyNotesDatabase(jet4);
  std::vector<Operation> ops;
  ops.push_back({"first row into an empty table" + v, empty, "Notes",
                 [](DatabaseWriter& w) { return w.insert("Notes", noteRow(1)).status(); }});

  auto [full, next] = fillUntilNextRowAdds(empty, "Notes", [](int i) { return noteRow(i, 150); }, {0x01});
  ops.push_back({"a row that needs a new data page" + v, full, "Notes",
                 [next = next](DatabaseWriter& w) { return w.insert("Notes", noteRow(next, 150)).status(); }});

  // Twenty rows, five of them named alike for the delete.
  MemoryFileBackend file(empty);
  {
    auto w = DatabaseWriter::overBackend(file);
    for (int i = 0; i < 20; ++i) {
      FieldValues row = noteRow(i);
      if (i % 4 == 1) row[0].second = Value(std::string("to delete"));
      EXPECT_TRUE((*w)->insert("Notes", row).isOk());
    }
    EXPECT_TRUE((*w)->commit().isOk());
  }
  std::string arabic;
  for (int i = 0; arabic.size() < 40000; ++i)
    arabic += (i % 3 ? "سجل التأخر اليومي " : "غياب ") + std::to_string(i) + " ";
  ops.push_back({"a long Memo value in a chain of pages" + v, file.bytes(), "Notes", [arabic](DatabaseWriter& w) {
                   return w.insert("Notes", {{"Name", Value(std::string("long"))}, {"Body", Value(arabic)}}).status();
                 }});
  ops.push_back({"a rewrite that grows the row" + v, file.bytes(), "Notes", [](DatabaseWriter& w) {
                   auto n = w.update("Notes", {Condition{"Id", Value(int32_t(6))}},
                                     {{"Name", Value(std::string(190, 'g'))}, {"Body", Value(std::string(3000, 'b'))}});
                   return n ? (*n == 1 ? Status::ok() : Status::error(ErrorCode::NotFound, "no row 6")) : n.status();
                 }});
  ops.push_back({"a delete of five rows" + v, file.bytes(), "Notes", [](DatabaseWriter& w) {
                   auto n = w.remove("Notes", {Condition{"Name", Value(std::string("to delete"))}});
                   return n ? (*n == 5 ? Status::ok() : Status::error(ErrorCode::NotFound, "not five rows"))
                            : n.status();
                 }});
  return ops;
}

// A row that splits a page of an index: an Access-made table with indexes, filled until the
// next row adds an index page.
std::optional<Operation> indexSplitOperation() {
  auto source = testing::fixture("V2000/compIndexTestV2000.mdb");
  if (!source) return std::nullopt;
  const std::string table = "Table1";
  std::vector<uint8_t> original = testing::fileBytes(*source);
  MemoryFileBackend probe(original);
  auto w = DatabaseWriter::overBackend(probe);
  if (!w) return std::nullopt;
  auto cols = (*w)->columns(table);
  if (!cols) return std::nullopt;
  auto row = [cols = *cols](int i) {
    FieldValues v;
    for (const auto& c : cols) {
      if (c.autoNumber) continue;
      if (c.type == ColumnType::Long) v.emplace_back(c.name, Value(int32_t(1000000 + i * 3)));
      if (c.type == ColumnType::Text) v.emplace_back(c.name, Value("k" + std::to_string(100000 + i)));
      if (c.type == ColumnType::Integer) v.emplace_back(c.name, Value(int16_t(i % 30000)));
    }
    return v;
  };
  auto [before, next] = fillUntilNextRowAdds(original, table, row, {0x03, 0x04});
  Operation op{"a row that splits an index page", before, table,
               [row, next = next, table](DatabaseWriter& w) { return w.insert(table, row(next)).status(); }};
  // The sample's own leftovers are reported by the check before we touch it.
  auto db = Database::open(std::make_unique<MemoryFileBackend>(original));
  if (db) {
    auto report = (*db)->check();
    if (report) op.knownProblems.insert(report->problems.begin(), report->problems.end());
  }
  return op;
}

std::vector<Operation> allOperations() {
  std::vector<Operation> ops = generatedOperations(true);
  for (auto& op : generatedOperations(false)) ops.push_back(std::move(op));
  if (auto split = indexSplitOperation()) ops.push_back(std::move(*split));
  else std::cout << "[ skipped ] the index split needs the Access-made sample files, which are absent\n";
  return ops;
}

const std::vector<Operation>& operations() {
  static const std::vector<Operation> ops = allOperations();
  return ops;
}

// ---- The sweeps -----------------------------------------------------------------------------

class CrashEveryChange : public ::testing::TestWithParam<CrashPlan> {};

TEST_P(CrashEveryChange, LeavesTheFileWhollyBeforeOrWhollyAfter) {
  const CrashPlan& plan = GetParam();
  uint64_t points = 0;
  for (const Operation& op : operations()) {
    const Expected e = expectedOf(op);
    CheckedImages checked;
    auto outcome = mdb::testing::sweepCrashPoints(
        [&] { return diskWith(op.before); }, [&](SimulatedDisk& disk) { (void)runOperation(disk, op); },
        [&](SimulatedDisk& disk, uint64_t point) {
          expectWholeState(
              disk, op, e,
              op.name + ", " + plan.name + " at change " + std::to_string(point) + " (" + disk.faultedStep() + ")",
              checked);
        },
        plan);
    ASSERT_GT(outcome.changes, 0u) << op.name << ": the operation never completed";
    EXPECT_EQ(outcome.crashPoints, outcome.changes) << op.name;
    if (::testing::Test::HasFailure()) return;
    points += outcome.crashPoints;
  }
  gCrashPoints += points;
  std::cout << "[crash points] " << plan.name << ": " << points << " over " << operations().size() << " operations\n";
}

INSTANTIATE_TEST_SUITE_P(Plans, CrashEveryChange, ::testing::ValuesIn(mdb::testing::kCrashPlans), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (c == ' ') c = '_';
  return n;
});

// One change failing (an I/O error, the process goes on): the commit reports it and the file is
// as before at once, with no journal left; when it reports success the file is as after.
TEST(FailedChange, LeavesTheFileAsBeforeWithoutARestart) {
  uint64_t points = 0;
  for (const Operation& op : operations()) {
    const Expected e = expectedOf(op);
    for (uint64_t step = 1;; ++step) {
      auto disk = diskWith(op.before);
      disk->failAt(step);
      Status st = runOperation(*disk, op);
      const std::string where = op.name + ", change " + std::to_string(step) + " failing (" + disk->faultedStep() + ")";
      if (disk->faultedStep().empty()) break;  // the operation made fewer changes
      ++points;
      EXPECT_FALSE(*disk->exists(journalPathFor(kPath))) << where;
      const std::vector<uint8_t> bytes = *disk->bytes(kPath);
      if (st.isOk()) {
        EXPECT_EQ(bytes, e.after) << where << ": reported done";
      } else {
        EXPECT_EQ(bytes, e.before) << where << ": " << st.message();
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
  std::cout << "[failure points] " << points << " failed changes over " << operations().size() << " operations\n";
}

}  // namespace
}  // namespace mdb::write
