/*
 * Builds a folder of demo databases through the engine's own writer. For each school the table
 * specs are derived from its layout, the empty tables are created and committed, the staff and
 * history are generated, and the rows go in as a second transaction. The registry file is written
 * after the schools, and its presence is what makes a later run refuse the folder. The entry point
 * that takes a clock only works out which Gregorian date to pass to the other one.
 */
#include "demo_drive.h"

#include <chrono>
#include <filesystem>

#include "data/mdb_store.h"
#include "data/school_files.h"
#include "data/school_tables.h"
#include "demo_content.h"
#include "mdb/database_creator.h"
#include "mdb/database_writer.h"
#include "mdb/file_system.h"
#include "mdb/table_creator.h"

namespace demo {
namespace {

using mdb::ColumnType;
using mdb::write::ColumnSpec;
using mdb::write::TableSpec;

ColumnSpec text(const std::string& name, uint16_t size) {
  ColumnSpec c;
  c.name = name;
  c.type = ColumnType::Text;
  c.size = size;
  return c;
}

ColumnSpec typed(const std::string& name, ColumnType type) {
  ColumnSpec c;
  c.name = name;
  c.type = type;
  // Text from a layout gets size 10, the width that the employee number has in the lateness and
  // absence tables. A caller that needs another width sets it afterwards, as the duration does.
  if (type == ColumnType::Text) c.size = 10;
  return c;
}

// A number field as Access proposes it: Integer with the default value 0.
ColumnSpec integerZero(const std::string& name) {
  ColumnSpec c = typed(name, ColumnType::Integer);
  c.defaultValue = mdb::Value{int16_t{0}};
  return c;
}

ColumnSpec autoId() {
  ColumnSpec c = typed("id", ColumnType::Long);
  c.autoNumber = true;
  return c;
}

}  // namespace

// Only the employee number of the employees table and the duration follow the layout. The lateness
// and absence tables hold the employee number as Text of size 10 whatever type the employees table
// gives it, so code that joins them has to compare across types.
std::vector<TableSpec> schoolTables(const DemoSchoolLayout& school) {
  using namespace data::tables;
  TableSpec settings{kSchoolSettings, {text("madrasa", 60), text(kAcademicYear, 20), text("modeer", 50)}};
  TableSpec employees{kEmployees,
                      {typed(kEmployeeNumber, school.employeeNumberType), text(kName1, 30), text(kName2, 30),
                       text(kName3, 30), text(kName4, 30), text("wazifa", 40), text("jawal", 15)}};
  ColumnSpec duration = typed(kDuration, school.durationType);
  // Replaces the 10 that typed() gave a Text column.
  if (school.durationType == ColumnType::Text) duration.size = 50;
  TableSpec lateness{kLateness,
                     {autoId(), text(kEmployeeNumber, 10), typed(kSerial, ColumnType::Double), integerZero("date1_d"),
                      integerZero("date1_m"), integerZero("date1_y"), integerZero("alnow"), duration,
                      text("alsabab", 50), text(kAcademicYear, 20)}};
  TableSpec absence{
      kAbsence,
      {autoId(), text(kEmployeeNumber, 10), typed(kSerial, ColumnType::Double), integerZero("date_d"),
       integerZero("date_m"), integerZero("date_y"), integerZero("othr"), text(kAcademicYear, 20), text("remark", 50)}};
  return {settings, employees, lateness, absence};
}

// The file exists on disk once createDatabase succeeds, while the tables land together in the
// single commit at the end. A failure in between returns without that commit and leaves the new
// file in place without these tables.
mdb::Status createDatabaseFile(const std::string& path, bool jet3, const std::vector<TableSpec>& tables) {
  mdb::write::NewDatabase options;
  options.jet4 = !jet3;
  options.codePage = 1256;
  MDB_TRY(mdb::write::createDatabase(path, options));
  auto writer = mdb::write::DatabaseWriter::open(path);
  if (!writer) return writer.status();
  for (const TableSpec& t : tables) {
    auto page = mdb::write::createTable(**writer, t);
    if (!page) return page.status();
  }
  return (*writer)->commit();
}

namespace {

// Fills a file's tables in one transaction through the same store the program uses.
template <typename Fill>
mdb::Status fillFile(const std::string& path, Fill fill) {
  auto store = data::MdbStore::open(path);
  if (!store) return store.status();
  MDB_TRY((*store)->begin());
  // The fill runs inside the open transaction and must leave commit and rollback to this function.
  mdb::Status filled = fill(**store);
  if (!filled.isOk()) {
    // The fill's own error is the one to report; a rollback only drops pages never written.
    (void)(*store)->rollback();
    return filled;
  }
  return (*store)->commit();
}

}  // namespace

mdb::Status writeDemoDrive(const std::string& folder, int gregorianYear, int gregorianMonth, int gregorianDay) {
  namespace fs = std::filesystem;
  data::SchoolFiles files(folder);
  std::error_code error;
  if (fs::exists(mdb::pathFromUtf8(files.registryPath()), error))
    return mdb::Status::error(mdb::ErrorCode::Refused,
                              files.registryPath() + " exists already; the demo never overwrites school files");
  // A folder that is there already is no error, so an existing folder without a registry is
  // accepted and filled.
  fs::create_directories(mdb::pathFromUtf8(folder), error);
  if (error) return mdb::Status::error(mdb::ErrorCode::Io, folder + ": " + error.message());

  const auto schools = demoSchools();
  for (const auto& school : schools) {
    auto path = files.schoolPath(school.code);
    if (!path) return path.status();
    // This has to be finished before fillFile runs, because fillSchool expects the tables to
    // exist.
    MDB_TRY(createDatabaseFile(*path, school.jet3, schoolTables(school)));
    const auto staff = demoEmployees(school);
    auto history = demoHistory(school, staff, gregorianYear, gregorianMonth, gregorianDay);
    if (!history) return history.status();
    MDB_TRY(fillFile(*path, [&](data::Store& store) { return fillSchool(store, school, staff, *history); }));
  }

  // The registry last: a drive with REP3.mdb is a complete drive.
  TableSpec registry{data::tables::kSchools,
                     {text(data::tables::kSchoolName, 60), text(data::tables::kSchoolCode, 10)}};
  // The registry is Jet 4 whatever formats the schools use. When a school fails, this line is not
  // reached, so the check at the top does not refuse the next run.
  MDB_TRY(createDatabaseFile(files.registryPath(), false, {registry}));
  return fillFile(files.registryPath(), [&](data::Store& store) { return fillRegistry(store, schools); });
}

mdb::Status writeDemoDriveForToday(const std::string& folder, const data::Clock& clock) {
  auto today = data::todayHijri(clock);
  if (!today) return today.status();
  // The local day is the UTC day or one of its neighbours; the one whose Hijri date is the
  // program's today is it.
  using namespace std::chrono;
  const sys_days utc = floor<days>(clock());
  // Example: on a machine three hours ahead of UTC, 22:30 UTC on 9 March is already 10 March.
  // Shifts 0 and -1 give the Hijri dates of 9 and 8 March, which do not match, and shift 1 gives
  // 10 March, which does. Consecutive days have different Hijri dates, so at most one shift can
  // match.
  for (int shift : {0, -1, 1}) {
    const year_month_day ymd{utc + days{shift}};
    const int y = static_cast<int>(ymd.year()), m = static_cast<int>(unsigned(ymd.month())),
              d = static_cast<int>(unsigned(ymd.day()));
    auto hijri = data::hijriDateOfDay(y, m, d);
    if (!hijri) return hijri.status();
    if (hijri->day == today->day && hijri->month == today->month && hijri->year == today->year)
      return writeDemoDrive(folder, y, m, d);
  }
  return mdb::Status::error(mdb::ErrorCode::InvalidArgument, "today's local date could not be found");
}

}  // namespace demo
