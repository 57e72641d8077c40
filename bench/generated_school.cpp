/*
 * Builds the benchmark schools on disk and finds them again on later runs. A SchoolSize, usually
 * parsed from a list, determines the folder name, and that folder holds both the school database
 * and the registry. ensureSchool looks for the two files and calls generateSchool when either is
 * absent. Row contents come from arithmetic on the loop counters with no random part, so one size
 * gives the same rows in every run.
 */
#include "generated_school.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "data/school_files.h"
#include "data/school_tables.h"
#include "demo_drive.h"
#include "mdb/database_writer.h"

namespace bench {

namespace fs = std::filesystem;
namespace t = data::tables;

std::string SchoolSize::name() const {
  // All three fields go into the name, so two different sizes never share a folder.
  return std::string(jet3 ? "jet3" : "jet4") + "-" + std::to_string(employees) + "-" + std::to_string(rows);
}

std::vector<SchoolSize> parseSchoolSizes(const char* list, const std::vector<SchoolSize>& fallback) {
  // A null list is accepted because callers pass the result of getenv directly.
  if (list == nullptr || *list == '\0') return fallback;
  std::vector<SchoolSize> sizes;
  std::stringstream items(list);
  std::string item;
  // One bad item discards the whole list, including sizes already parsed. An empty item between
  // two commas counts as bad, while a trailing comma yields no extra item.
  while (std::getline(items, item, ',')) {
    SchoolSize size;
    // Four characters and the terminating null: the scan width of 4 must stay one below this
    // array's size.
    char format[5] = {};
    // At least two employees: the first owns the history rows, the others share the rest.
    if (std::sscanf(item.c_str(), "%4[a-z0-9]:%d:%d", format, &size.employees, &size.rows) != 3 || size.employees < 2 ||
        size.rows < kHistoryRows)
      return fallback;
    if (std::string(format) != "jet3" && std::string(format) != "jet4") return fallback;
    size.jet3 = std::string(format) == "jet3";
    sizes.push_back(size);
  }
  return sizes.empty() ? fallback : sizes;
}

std::string generatedDataRoot() {
  const char* root = std::getenv("REGISTER_BENCH_DATA");
  if (root != nullptr && *root != '\0') return root;
  return (fs::temp_directory_path() / "register-bench").string();
}

std::string schoolFolder(const SchoolSize& size) { return generatedDataRoot() + "/" + size.name(); }

// The code "1" must match the one generateSchool uses for the file and writes into the registry.
std::string schoolDatabase(const SchoolSize& size) {
  return data::SchoolFiles(schoolFolder(size)).schoolPath("1").value();
}

mdb::Status generateSchool(const std::string& folder, const SchoolSize& size) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
  data::SchoolFiles files(folder);
  demo::DemoSchoolLayout layout;
  layout.code = "1";
  layout.jet3 = size.jet3;
  layout.employeeNumberType = mdb::ColumnType::Long;
  layout.durationType = mdb::ColumnType::DateTime;
  auto path = files.schoolPath("1");
  if (!path) return path.status();
  MDB_TRY(demo::createDatabaseFile(*path, size.jet3, demo::schoolTables(layout)));
  auto writer = mdb::write::DatabaseWriter::open(*path);
  if (!writer) return writer.status();
  auto& w = **writer;
  auto ok = w.insert(t::kSchoolSettings, {{t::kAcademicYear, mdb::Value{std::string("1444-1445")}}});
  if (!ok) return ok.status();
  const int employees = size.employees;
  // Employee e gets number 1000 + e, so e = 0 is kHistoryEmployee.
  for (int e = 0; e < employees; ++e) {
    auto r = w.insert(t::kEmployees, {{t::kEmployeeNumber, mdb::Value{int32_t{1000 + e}}},
                                      {t::kName1, mdb::Value{std::string("موظف")}},
                                      {t::kName2, mdb::Value{std::to_string(e)}},
                                      {t::kName3, mdb::Value{std::string("بن")}},
                                      {t::kName4, mdb::Value{std::string("العائلة")}}});
    if (!r) return r.status();
  }
  // Serials count per employee; a vector, as a map lookup per row shows in 1,000,000 rows.
  std::vector<int> serial(static_cast<size_t>(employees), 0);
  for (int k = 0; k < size.rows; ++k) {
    // The first employee gets the history rows, the others share the rest day by day, about
    // employees / 30 of them on each day.
    const int employee = k < kHistoryRows ? 0 : 1 + (k % (employees - 1));
    // After the history rows, each block of employees - 1 rows fills one month and gives every
    // other employee one row in it. With 1000 employees, k = 1500 is employee 502 in block 1500 -
    // 500 over 999 = 1, so dayIndex is 30 + 0: day 1 of month 2, 1445. The divisor is why parsing
    // demands two employees.
    const int dayIndex = k < kHistoryRows ? k : (k - kHistoryRows) / (employees - 1) * 30 + (k % 30);
    const int16_t day = static_cast<int16_t>(dayIndex % 30 + 1);
    const int16_t month = static_cast<int16_t>(dayIndex / 30 % 12 + 1);
    // Each 360 day indexes step one year back, so index 499 falls on 20/5/1444. No row is later
    // than 1445, which leaves the 1446 days free for the add and remove benchmarks.
    const int16_t year = static_cast<int16_t>(1445 - dayIndex / 360);
    // The employee number is text here but an integer in the employees table. The duration's
    // fraction, 20.0 / 1440 of a day, is 20 minutes.
    auto r = w.insert(t::kLateness, {{t::kEmployeeNumber, mdb::Value{std::to_string(1000 + employee)}},
                                     {t::kSerial, mdb::Value{static_cast<double>(++serial[employee])}},
                                     {"date1_d", mdb::Value{day}},
                                     {"date1_m", mdb::Value{month}},
                                     {"date1_y", mdb::Value{year}},
                                     {"alnow", mdb::Value{int16_t{1}}},
                                     {t::kDuration, mdb::Value{mdb::DateTime{2.0 + 20.0 / 1440}}},
                                     {"alsabab", mdb::Value{std::string("زحام")}},
                                     {t::kAcademicYear, mdb::Value{std::string("1444-1445")}}});
    if (!r) return r.status();
  }
  // The school is committed before the registry file is created, so a run stopped in between lacks
  // the registry and ensureSchool generates the set again.
  MDB_TRY(w.commit());
  // The registry names the one school.
  mdb::write::TableSpec registryTable{t::kSchools, {}};
  for (const char* name : {t::kSchoolName, t::kSchoolCode}) {
    mdb::write::ColumnSpec column;
    column.name = name;
    column.type = mdb::ColumnType::Text;
    column.size = 60;
    registryTable.columns.push_back(column);
  }
  // The registry is created with false for Jet 3 whatever the size asks for; only the school
  // database follows size.jet3.
  MDB_TRY(demo::createDatabaseFile(files.registryPath(), false, {registryTable}));
  auto registry = mdb::write::DatabaseWriter::open(files.registryPath());
  if (!registry) return registry.status();
  auto r = (*registry)->insert(t::kSchools, {{t::kSchoolName, mdb::Value{std::string("مدرسة")}},
                                             {t::kSchoolCode, mdb::Value{std::string("1")}}});
  if (!r) return r.status();
  return (*registry)->commit();
}

mdb::Result<std::string> ensureSchool(const SchoolSize& size) {
  const std::string folder = schoolFolder(size);
  data::SchoolFiles files(folder);
  // Only the presence of the files is tested, not their contents. After a change to the generated
  // rows, old folders must be deleted for it to show.
  if (fs::exists(files.registryPath()) && fs::exists(schoolDatabase(size))) return folder;
  MDB_TRY(generateSchool(folder, size));
  return folder;
}

}  // namespace bench
