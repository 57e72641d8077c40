// The other process in the Windows process tests: a writer that is killed part-way, one of two
// writers taking turns, a writer committing batches under a reader, or a holder of the file's
// lock. Arguments arrive as UTF-8 from the wide command line, so Arabic paths come through whole.
//   write_child write PATH TABLE ROWS KILL_AT
//       appends ROWS rows to TABLE in one transaction and commits, through the real files with
//       every change counted; at change KILL_AT (0: never) the process ends itself at once with
//       TerminateProcess, as a killed program ends. Prints "changes N" after a whole commit.
//   write_child turns PATH ROUNDS NAME
//       after a line on its input: ROUNDS times opens the file afresh, reads table Notes and
//       appends one row to it, as the program does at each click. Prints "APPENDED BUSY" and the
//       first other error (an empty line when none).
//   write_child commit-batches PATH TABLE BATCHES ROWS
//       BATCHES transactions of ROWS rows each, one after another.
//   write_child hold PATH writer|reader TABLE
//       holds the file as a writer with a transaction open (one row appended, not committed) or as
//       a reader mid-read; prints "held", and lets go (the writer rolls back) when its input ends.
// Exit status: 0 done, 1 failed (the reason on standard error), 2 bad usage, kKilledExit killed.
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "command_arguments.h"
#include "data/mdb_store.h"
#include "killing_file_system.h"
#include "mdb/database_writer.h"
#include "mdb/read_guard.h"
#include "write_child_protocol.h"

namespace {

using mdb::Value;
using mdb::write::DatabaseWriter;

int failed(const std::string& why) {
  std::cerr << "write_child: " << why << "\n";
  return 1;
}

[[noreturn]] void endNow() {
  ::TerminateProcess(::GetCurrentProcess(), register_test::kKilledExit);
  for (;;) ::Sleep(INFINITE);  // TerminateProcess on oneself does not return
}

// Row `i` for the table's columns: text and numbers filled in, AutoNumber and the rest left to
// the table's defaults. Long keys start past any a sample holds, so a unique index takes them.
mdb::Result<mdb::write::FieldValues> rowFor(DatabaseWriter& writer, const std::string& table, int i) {
  auto columns = writer.columns(table);
  if (!columns) return columns.status();
  mdb::write::FieldValues row;
  for (const auto& c : *columns) {
    if (c.autoNumber) continue;
    switch (c.type) {
      case mdb::ColumnType::Text: row.emplace_back(c.name, Value(("w" + std::to_string(i)).substr(0, c.size))); break;
      case mdb::ColumnType::Integer: row.emplace_back(c.name, Value(int16_t(i))); break;
      case mdb::ColumnType::Long: row.emplace_back(c.name, Value(int32_t(1000000 + i))); break;
      case mdb::ColumnType::Double: row.emplace_back(c.name, Value(double(i))); break;
      default: break;
    }
  }
  return row;
}

mdb::Status appendRows(DatabaseWriter& writer, const std::string& table, int first, int count) {
  for (int i = first; i < first + count; ++i) {
    auto row = rowFor(writer, table, i);
    if (!row) return row.status();
    auto added = writer.insert(table, *row);
    if (!added) return added.status();
  }
  return mdb::Status::ok();
}

int killedWrite(const std::string& path, const std::string& table, int rows, uint64_t killAt) {
  mdb::write::testing::KillingFileSystem files(killAt, endNow);
  auto writer = DatabaseWriter::open(path, files);
  if (!writer) return failed(writer.status().message());
  if (auto st = appendRows(**writer, table, 0, rows); !st) return failed(st.message());
  if (auto st = (*writer)->commit(); !st) return failed(st.message());
  std::cout << "changes " << files.steps() << std::endl;
  return 0;
}

int takeTurns(const std::string& path, int rounds, const std::string& name) {
  std::string go;
  std::getline(std::cin, go);  // both writers start together, not one after the other's start-up
  int appended = 0, busy = 0;
  std::string wrong;
  for (int i = 0; i < rounds && wrong.empty(); ++i) {
    auto store = data::MdbStore::open(path);
    mdb::Status st = store ? mdb::Status::ok() : store.status();
    if (st) {
      auto rows = (*store)->select({"Notes", {}, {}});
      st = rows ? mdb::Status::ok() : rows.status();
    }
    if (st) {
      auto row = (*store)->append("Notes", {{"Name", Value(name + "-" + std::to_string(i))}});
      st = row ? mdb::Status::ok() : row.status();
      if (row) ++appended;
    }
    if (st) continue;
    // A writer's journal taken for an interrupted write would be a wrong turn, not a busy file.
    if (st.kind() == mdb::ErrorKind::Busy && st.message().find("interrupted write") == std::string::npos) ++busy;
    else wrong = st.message();
  }
  std::cout << appended << " " << busy << "\n" << wrong << std::endl;
  return 0;
}

int commitBatches(const std::string& path, const std::string& table, int batches, int rows) {
  for (int b = 0; b < batches; ++b) {
    auto writer = DatabaseWriter::open(path);
    if (!writer) return failed(writer.status().message());
    if (auto st = appendRows(**writer, table, b * rows, rows); !st) return failed(st.message());
    if (auto st = (*writer)->commit(); !st) return failed(st.message());
    writer->reset();
    ::Sleep(2);  // room for a reader between two batches
  }
  return 0;
}

int hold(const std::string& path, const std::string& how, const std::string& table) {
  std::unique_ptr<DatabaseWriter> writer;
  std::unique_ptr<mdb::ReadGuard> reader;
  if (how == "writer") {
    auto opened = DatabaseWriter::open(path);
    if (!opened) return failed(opened.status().message());
    writer = std::move(*opened);
    if (auto st = appendRows(*writer, table, 0, 1); !st) return failed(st.message());
  } else if (how == "reader") {
    auto guard = mdb::ReadGuard::acquire(path);
    if (!guard) return failed(guard.status().message());
    reader = std::move(*guard);
  } else {
    return failed("hold as writer or reader, not " + how);
  }
  std::cout << "held" << std::endl;
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  if (writer) writer->rollback();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a = tools::commandArguments(argc, argv);
  const size_t n = a.size();
  if (n == 5 && a[0] == "write") return killedWrite(a[1], a[2], std::stoi(a[3]), std::stoull(a[4]));
  if (n == 4 && a[0] == "turns") return takeTurns(a[1], std::stoi(a[2]), a[3]);
  if (n == 5 && a[0] == "commit-batches") return commitBatches(a[1], a[2], std::stoi(a[3]), std::stoi(a[4]));
  if (n == 4 && a[0] == "hold") return hold(a[1], a[2], a[3]);
  std::cerr << "usage: write_child write|turns|commit-batches|hold ... (see write_child.cpp)\n";
  return 2;
}
