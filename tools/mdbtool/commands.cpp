/*
 * Picks a handler by the command name and turns its outcome into the exit status. The read
 * commands check their arguments first and only then open the file through openDatabase, which
 * ties a read guard to the opened database, so bad usage is reported without touching the file.
 * Write commands are passed on together with standard input. Results go to out, while usage() and
 * problem() write the message to err and return the status that belongs to it.
 */
#include "commands.h"

#include <iostream>

#include "mdb/database.h"
#include "mdb/index_check.h"
#include "mdb/read_guard.h"
#include "row_exporter.h"
#include "schema_printer.h"
#include "write_commands.h"

namespace mdbtool {

namespace {

constexpr int kOk = 0;
constexpr int kProblem = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "usage: mdbtool tables FILE [--system]\n"
    "       mdbtool schema FILE [TABLE]\n"
    "       mdbtool export FILE TABLE [--format csv|jsonl]\n"
    "       mdbtool check FILE\n";

int usage(std::ostream& err, const std::string& why) {
  err << "mdbtool: " << why << "\n" << kUsageText << kWriteUsageText;
  return kUsage;
}

int problem(std::ostream& err, const mdb::Status& s) {
  err << "mdbtool: " << s.message() << "\n";
  return kProblem;
}

// Every command reads the file between two commits, holding it against writers until it is done;
// an interrupted write left behind is undone first, and said so.
struct OpenDatabase {
  // Members are destroyed in reverse order, so the database goes first and the guard lets go of
  // the file last. Keep the guard declared above the database.
  std::unique_ptr<mdb::ReadGuard> guard;
  std::unique_ptr<mdb::Database> database;
  mdb::Database* operator->() const { return database.get(); }
  mdb::Database& operator*() const { return *database; }
};

mdb::Result<OpenDatabase> openDatabase(const std::string& path, std::ostream& err) {
  auto guard = mdb::ReadGuard::acquire(path);
  if (!guard) return guard.status();
  reportRecovery((*guard)->recovery(), err);
  // The database is opened only once the guard is held, and by the guard's own path.
  auto database = mdb::Database::open((*guard)->path());
  if (!database) return database.status();
  return OpenDatabase{std::move(*guard), std::move(*database)};
}

int tables(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  bool system = false;
  std::string file;
  // a[0] is the command's name. The option may stand before or after the file.
  for (size_t i = 1; i < a.size(); ++i) {
    if (a[i] == "--system") system = true;
    else if (!a[i].empty() && a[i][0] == '-') return usage(err, "unknown option " + a[i]);
    else if (file.empty()) file = a[i];
    else return usage(err, "tables takes one file");
  }
  if (file.empty()) return usage(err, "tables needs a file");
  auto db = openDatabase(file, err);
  if (!db) return problem(err, db.status());
  for (const auto& name : (*db)->tableNames(system)) out << name << "\n";
  return kOk;
}

int schema(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  if (a.size() < 2 || a.size() > 3) return usage(err, "schema takes a file and at most one table");
  auto db = openDatabase(a[1], err);
  if (!db) return problem(err, db.status());
  printDatabaseFacts(out, **db);
  // Without a table argument the system tables are left out.
  std::vector<std::string> names = a.size() == 3 ? std::vector<std::string>{a[2]} : (*db)->tableNames(false);
  for (const auto& name : names) {
    auto table = (*db)->table(name);
    // A table that fails ends the command with status 1; the schemas printed before it stay in the
    // output.
    if (!table) return problem(err, table.status());
    out << "\n";
    printTableSchema(out, **db, *table);
  }
  return kOk;
}

int exportTable(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  std::vector<std::string> positional;
  ExportFormat format = ExportFormat::Csv;
  for (size_t i = 1; i < a.size(); ++i) {
    if (a[i] == "--format") {
      if (i + 1 >= a.size()) return usage(err, "--format needs csv or jsonl");
      const std::string& f = a[++i];
      if (f == "csv") format = ExportFormat::Csv;
      else if (f == "jsonl") format = ExportFormat::JsonLines;
      else return usage(err, "unknown export format " + f);
    } else if (a[i].rfind("--format=", 0) == 0) {
      // The prefix is 9 characters long, so "--format=csv" leaves "csv".
      std::string f = a[i].substr(9);
      if (f == "csv") format = ExportFormat::Csv;
      else if (f == "jsonl") format = ExportFormat::JsonLines;
      else return usage(err, "unknown export format " + f);
    } else if (!a[i].empty() && a[i][0] == '-') {
      return usage(err, "unknown option " + a[i]);
    } else {
      positional.push_back(a[i]);
    }
  }
  // Checked after the loop because options may stand between or after the two names.
  if (positional.size() != 2) return usage(err, "export needs a file and a table");
  auto db = openDatabase(positional[0], err);
  if (!db) return problem(err, db.status());
  auto table = (*db)->table(positional[1]);
  if (!table) return problem(err, table.status());
  mdb::Status s = RowExporter(out, format).write(*table);
  // Rows written before a failure are pushed out before the message about it goes to err.
  out.flush();
  if (!s) return problem(err, s);
  return kOk;
}

int check(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  if (a.size() != 2) return usage(err, "check takes one file");
  auto db = openDatabase(a[1], err);
  if (!db) return problem(err, db.status());
  // The index findings below are added to this same report, so the summary and the exit status
  // cover both checks.
  auto report = (*db)->check();
  if (!report) return problem(err, report.status());
  // Every index of every table, re-derived from the rows (the catalog's included).
  for (const auto& name : (*db)->tableNames(true)) {
    auto table = (*db)->table(name);
    if (!table) {
      // A table that cannot be opened counts as a problem and the loop goes on, so one bad table
      // does not hide what is wrong in the others.
      report->problems.push_back(table.status().message());
      continue;
    }
    auto indexes = mdb::checkIndexes(*table);
    if (!indexes) {
      report->problems.push_back(indexes.status().message());
      continue;
    }
    for (const auto& p : indexes->problems) report->problems.push_back("table " + name + ": " + p);
  }
  for (const auto& n : report->notes) out << "note: " << n << "\n";
  for (const auto& p : report->problems) out << "problem: " << p << "\n";
  out << report->pages << " pages, " << report->tablesChecked << " tables, " << report->rowsChecked << " rows, "
      << report->longValuesChecked << " long values (" << report->longValuesInline << " inline, "
      << report->longValuesSingleRow << " in one row, " << report->longValuesChained << " chained) checked: "
      << (report->problems.empty() ? "ok" : std::to_string(report->problems.size()) + " problems") << "\n";
  // The whole list is on out by now; err gets one line with the count and the first problem,
  // enough for a caller that reads only err.
  if (!report->problems.empty()) {
    err << "mdbtool: " << (*db)->fileName() << ": " << report->problems.size()
        << " problems found; first: " << report->problems.front() << "\n";
    return kProblem;
  }
  return kOk;
}

}  // namespace

// args starts with the command, without the program's name. Asking for help prints the usage on
// out and returns 0, while a missing or unknown command prints it on err and returns 2.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return usage(err, "no command");
  const std::string& cmd = args[0];
  if (cmd == "tables") return tables(args, out, err);
  if (cmd == "schema") return schema(args, out, err);
  if (cmd == "export") return exportTable(args, out, err);
  if (cmd == "check") return check(args, out, err);
  if (isWriteCommand(cmd)) return runWriteCommand(args, std::cin, out, err);
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    out << kUsageText << kWriteUsageText;
    return kOk;
  }
  return usage(err, "unknown command " + cmd);
}

}  // namespace mdbtool
