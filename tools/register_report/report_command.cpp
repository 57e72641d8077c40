/*
 * Runs one report command from its arguments to a written PDF or CSV file and an exit status. The
 * arguments are parsed into options, the school database is located directly or through the
 * registry, the output path and values are checked, and only then is the database opened, the
 * report built and the file saved. Helpers give up by throwing one of two local error types, which
 * the outermost function turns into a message and a status. The summary line is printed after
 * saving, so seeing it means the file was written.
 */
#include "report_command.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "data/mdb_store.h"
#include "data/school_files.h"
#include "data/school_tables.h"
#include "data/text_rules.h"
#include "mdb/file_system.h"
#include "reports/day_list.h"
#include "reports/employee_history.h"
#include "reports/hijri_days.h"
#include "reports/period_report.h"
#include "reports/report_csv.h"
#include "reports/report_documents.h"
#include "reports/report_file.h"
#include "reports/report_target.h"
#include "reports/school_roster.h"

namespace register_report {

namespace {

constexpr int kOk = 0;
constexpr int kProblem = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "usage: register-report period  (--school CODE | --file PATH) --from Y/M/D --to Y/M/D (--pdf OUT | --csv OUT)\n"
    "       register-report history (--school CODE | --file PATH) --employee NUMBER --kind lateness|absence (--pdf OUT "
    "| --csv OUT)\n"
    "       register-report day     (--school CODE | --file PATH) --date Y/M/D --kind lateness|absence (--pdf OUT | "
    "--csv OUT)\n";

// The command line itself is wrong. run() answers with the reason, the usage text and status 2.
struct UsageError {
  std::string why;
};
// The command was understood but cannot be carried out. run() prints the reason alone and returns
// status 1, since the usage text would not help.
struct Problem {
  std::string why;
};

// Values are keyed by option name without the dashes: "--from 1445/1/1" is stored as
// values["from"] = "1445/1/1".
struct Options {
  std::string command;
  std::map<std::string, std::string> values;

  std::optional<std::string> get(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  // For options the command cannot do without; a missing one ends the run with, for example,
  // "period needs --from".
  std::string need(const std::string& name) const {
    auto v = get(name);
    if (!v) throw UsageError{command + " needs --" + name};
    return *v;
  }
};

// Checks only the shape of the command line: known names, one value each, no repeats, and which
// options exclude each other. Whether the values make sense, and whether options such as --from
// are present, is settled later in report().
Options parse(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError{"no command"};
  Options o;
  o.command = args[0];
  // Options are allowed per command, so "period --kind absence" is refused rather than silently
  // ignored.
  static const std::map<std::string, std::vector<std::string>> allowed = {
      {"period", {"school", "file", "from", "to", "pdf", "csv"}},
      {"history", {"school", "file", "employee", "kind", "pdf", "csv"}},
      {"day", {"school", "file", "date", "kind", "pdf", "csv"}}};
  auto known = allowed.find(o.command);
  if (known == allowed.end()) throw UsageError{"unknown command " + o.command};
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) throw UsageError{"unexpected argument " + a};
    std::string name = a.substr(2);
    if (std::find(known->second.begin(), known->second.end(), name) == known->second.end())
      throw UsageError{"unknown option " + a + " for " + o.command};
    if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
    // ++i steps over the value so the loop resumes at the next option. emplace leaves an existing
    // entry alone and reports it, which is how a repeat is caught.
    if (!o.values.emplace(name, args[++i]).second) throw UsageError{a + " given twice"};
  }
  if (o.get("school") && o.get("file")) throw UsageError{"give --school or --file, not both"};
  // Equal answers mean both or neither were given; past this point exactly one output is set.
  if (o.get("pdf").has_value() == o.get("csv").has_value()) throw UsageError{"give one of --pdf OUT or --csv OUT"};
  return o;
}

data::HijriDate date(const std::string& text) {
  auto parsed = reports::parseHijri(text);
  if (!parsed) throw Problem{"bad date " + text + ": not a day of the Hijri calendar (year/month/day)"};
  return *parsed;
}

data::RegisterKind kind(const std::string& text) {
  if (text == "lateness") return data::RegisterKind::Lateness;
  if (text == "absence") return data::RegisterKind::Absence;
  throw UsageError{"--kind is lateness or absence, not " + text};
}

// The school database the options name, as the registers choose it.
// Why a path the opener does not take as a file is not one: a folder, a FIFO or a device there is
// not a missing file, and saying so would send the user looking in the wrong place.
std::string missingOrWhat(const std::string& path) {
  // The error_code form does not throw; a filesystem exception would pass through run(), which
  // catches only the two local types.
  std::error_code error;
  return std::filesystem::exists(mdb::pathFromUtf8(path), error) ? "is not a regular file" : "does not exist";
}

// --file wins without touching the registry. Otherwise the registry decides: with no schools
// listed, the single-school path is used and --school is an error; with schools listed, --school
// is required and must match one.
std::string schoolPath(const Options& o, data::StoreOpener& stores, const data::SchoolFiles& files) {
  if (auto file = o.get("file")) return *file;
  const std::string registry = files.registryPath();
  if (!stores.fileExists(registry)) throw Problem{"the registry " + registry + " " + missingOrWhat(registry)};
  auto opened = stores.open(registry);
  if (!opened) throw Problem{opened.status().message()};
  data::Query schools;
  schools.table = data::tables::kSchools;
  auto listed = (*opened)->select(schools);
  if (!listed) throw Problem{listed.status().message()};
  auto code = o.get("school");
  if (listed->rows.empty()) {
    if (code)
      throw Problem{"unknown school " + *code +
                    ": the registry lists no school (single-school mode uses maAREF.mdb; leave --school out)"};
    return files.singleSchoolPath();
  }
  if (!code) throw UsageError{o.command + " needs --school CODE or --file PATH"};
  for (size_t r = 0; r < listed->rows.size(); ++r) {
    // Codes are compared as exact text, so "7" does not find "07".
    if (data::valueText(listed->at(r, data::tables::kSchoolCode)) != *code) continue;
    auto path = files.schoolPath(*code);
    if (!path) throw Problem{path.status().message()};
    return *path;
  }
  throw Problem{"unknown school " + *code + ": not in " + registry};
}

// Every report file goes through saveReportFile: never over the school's files, written all or
// nothing, a failure told with the system's reason.
void save(const std::string& path, const QByteArray& bytes, const std::string& schoolPath) {
  if (auto problem = reports::saveReportFile(path, bytes, schoolPath)) throw Problem{problem->line(path)};
}

void writeCsv(const std::string& path, const std::vector<reports::CsvTable>& tables, const std::string& schoolPath) {
  save(path, QByteArray::fromStdString(reports::csvText(tables)), schoolPath);
}

void writePdf(const std::string& path, const reports::PrintedReport& doc, const std::string& schoolPath) {
  const QByteArray bytes = doc.pdf();
  // Tested before saving, so a failed painting never reaches the output path.
  if (bytes.isEmpty()) throw Problem{"cannot write " + path + ": the pages could not be painted"};
  save(path, bytes, schoolPath);
}

int report(const Options& o, std::ostream& out, const data::SchoolFiles& files) {
  data::MdbStoreOpener stores;
  const std::string path = schoolPath(o, stores, files);
  const auto pdf = o.get("pdf");
  // Dereferencing csv is sound because parse() guarantees it is set when pdf is not.
  const std::string outPath = pdf ? *pdf : *o.get("csv");
  // Before the school is read: a report named over a database is refused however long it takes.
  if (auto why = reports::databaseTargetReason(outPath, path))
    throw Problem{reports::ReportFileProblem{true, *why}.line(outPath)};
  // Checked before the file is opened, so a mistyped date is told as such whatever the file.
  std::optional<reports::HijriRange> range;
  std::optional<data::HijriDate> day;
  if (o.command == "period") {
    range = reports::HijriRange{date(o.need("from")), date(o.need("to"))};
    // Only a strictly later start is refused; the same day twice is a valid one-day range.
    if (reports::compareHijri(range->from, range->to) > 0)
      throw Problem{"reversed range: " + o.need("from") + " is after " + o.need("to")};
  } else if (o.command == "day") {
    day = date(o.need("date"));
  }
  // period takes no --kind and its branch never reads this value; Lateness just fills the
  // variable.
  const data::RegisterKind registerKind = o.command == "period" ? data::RegisterKind::Lateness : kind(o.need("kind"));
  // Called only for its exception, so a missing number is reported before the database is opened.
  if (o.command == "history") o.need("employee");

  if (!stores.fileExists(path)) throw Problem{"the school database " + path + " " + missingOrWhat(path)};
  auto opened = stores.open(path);
  if (!opened) throw Problem{opened.status().message()};
  // Refers into `opened`, which must stay alive until the report is built.
  data::Store& school = **opened;
  const reports::PrintHeading heading = reports::printHeadingNow(reports::schoolHeading(stores, files, path, school));

  if (o.command == "period") {
    std::optional<data::HijriDate> today;
    // Today's date is optional: if it cannot be had, the report is still built, with an empty
    // value passed on.
    if (auto now = data::todayHijri()) today = *now;
    auto built = reports::buildPeriodReport(school, *range, {}, today);
    if (!built) throw Problem{built.status().message()};
    if (pdf) writePdf(outPath, reports::periodDocument(heading, *built), path);
    else writeCsv(outPath, {reports::periodEmployeesTable(*built), reports::periodDaysTable(*built)}, path);
    out << built->employees.size() << " employees, " << built->days.size() << " days -> " << outPath << "\n";
  } else if (o.command == "day") {
    auto built = reports::buildDayList(school, registerKind, *day);
    if (!built) throw Problem{built.status().message()};
    if (pdf) writePdf(outPath, reports::dayListDocument(heading, *built), path);
    else writeCsv(outPath, {reports::dayListCsvTable(*built)}, path);
    out << built->entries.size() << " rows -> " << outPath << "\n";
  } else {
    const std::string number = o.need("employee");
    // The history is built by name, so the roster first translates the number given into a name.
    // Numbers must match as exact text.
    auto roster = reports::arabicRoster(school);
    if (!roster) throw Problem{roster.status().message()};
    std::optional<std::string> name;
    for (const reports::RosterEntry& e : *roster)
      if (e.number == number) name = e.name;
    if (!name) throw Problem{"no employee numbered " + number + " in " + path};
    // The one employee alone as the roster: a namesake earlier in the school's list must not
    // stand in for the number asked for.
    reports::EmployeeHistory history(registerKind, {*name}, {number});
    reports::HistoryGrid grid = history.build(&school, *name);
    // A grid comes back even when reading failed; its status has to be checked before the rows are
    // used.
    if (!grid.skipped.isOk()) throw Problem{grid.skipped.message()};
    if (pdf) writePdf(outPath, reports::employeeRecordDocument(heading, registerKind, *name, number, grid), path);
    else writeCsv(outPath, {reports::employeeRecordTable(registerKind, *name, number, grid)}, path);
    out << grid.rows.size() << " rows -> " << outPath << "\n";
  }
  return kOk;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return run(args, out, err, data::SchoolFiles::standard());
}

// Help counts only as the sole argument and goes to `out` with status 0; "period --help" is
// refused by parse() as an unknown option.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const data::SchoolFiles& files) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
    out << kUsageText;
    return kOk;
  }
  try {
    return report(parse(args), out, files);
  } catch (const UsageError& e) {
    err << "register-report: " << e.why << "\n" << kUsageText;
    return kUsage;
  } catch (const Problem& e) {
    err << "register-report: " << e.why << "\n";
    return kProblem;
  }
}

}  // namespace register_report
