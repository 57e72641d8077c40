/*
 * Builds whole school databases in memory, so that a test or screenshot can open them by path as
 * if they were files. A list of SchoolSpec goes into makeSchools, which creates a registry store
 * with one row per school, then one store per school with its tables, academic year and employees.
 * The registry row and the store's path are both made from the same code, which is what ties them
 * together. addLateness then adds rows to a store already built, and a refused row ends the
 * process.
 */
#include "school_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "data/school_tables.h"

namespace apptest {

using data::Field;
using mdb::Value;

// Each employee row holds five strings, the number first, because fillSchool reads positions 0 to
// 4 without checking the length. School 7 has an earlier academic year than the other two.
std::vector<SchoolSpec> threeSchools() {
  return {
      {"1",
       "مدرسة الأمل الابتدائية",
       "1447/1448",
       {{"101", "أحمد", "محمد", "علي", "الغامدي"},
        {"102", "خالد", "عبدالله", "سعد", "القحطاني"},
        {"103", "سعيد", "حسن", "صالح", "الزهراني"},
        {"104", "عبدالرحمن", "إبراهيم", "ناصر", "الشهري"},
        {"105", "فهد", "سليمان", "محمد", "العتيبي"},
        {"106", "محمد", "عمر", "عبدالعزيز", "الدوسري"}}},
      {"2",
       "مدرسة النور المتوسطة",
       "1447/1448",
       {{"201", "ياسر", "فيصل", "أحمد", "الحربي"}, {"202", "ماجد", "سالم", "علي", "المطيري"}}},
      {"7",
       "ثانوية الفاروق",
       "1446/1447",
       {{"701", "بدر", "منصور", "خالد", "السبيعي"},
        {"702", "تركي", "حمد", "راشد", "الشمري"},
        {"703", "نايف", "زيد", "عبدالله", "العنزي"}}},
  };
}

std::string registryPath() { return std::string(kFolder) + "/REP3.mdb"; }
// Code "7" gives /virtual/drive_c/ziro95/m7AREF.mdb.
std::string schoolPath(const std::string& code) { return std::string(kFolder) + "/m" + code + "AREF.mdb"; }

namespace {

// A fixture row the in-memory store refuses would leave every test (and screenshot) on it
// looking at the wrong school; stop loudly instead. Shared with window_shots, which has no gtest.
void expectAppended(const mdb::Result<data::RowId>& appended) {
  if (appended) return;
  std::fprintf(stderr, "school fixture: row refused: %s\n", appended.status().message().c_str());
  std::abort();
}

// The tables are added before the appends that name them. Only the year and the employees are
// written here; a school's name and code go into the registry alone.
void fillSchool(data::MemoryStore& store, const SchoolSpec& layoutSpec) {
  data::tables::addSchoolTables(store);
  expectAppended(
      store.append(data::tables::kSchoolSettings, {{data::tables::kAcademicYear, Value{layoutSpec.academicYear}}}));
  for (const auto& e : layoutSpec.employees) {
    expectAppended(store.append(data::tables::kEmployees, {{"numberh", Value{e[0]}},
                                                           {"name1", Value{e[1]}},
                                                           {"name2", Value{e[2]}},
                                                           {"name3", Value{e[3]}},
                                                           {"name4", Value{e[4]}}}));
  }
}

}  // namespace

// With an empty list the registry still gets its tables, but no rows. The opener owns the result,
// and callers find a store again through registryPath or schoolPath.
std::shared_ptr<data::MemoryStoreOpener> makeSchools(const std::vector<SchoolSpec>& schools, const SchoolSpec* single) {
  auto opener = std::make_shared<data::MemoryStoreOpener>();
  auto registry = opener->create(registryPath());
  data::tables::addRegistryTables(*registry);
  for (const SchoolSpec& s : schools) {
    expectAppended(registry->append(data::tables::kSchools, {{"mar1", Value{s.name}}, {"code", Value{s.code}}}));
    fillSchool(*opener->create(schoolPath(s.code)), s);
  }
  // This path carries no code, so the code and name in `single` are not stored anywhere.
  if (single != nullptr) fillSchool(*opener->create(std::string(kFolder) + "/maAREF.mdb"), *single);
  return opener;
}

data::Clock fixedClock() {
  using namespace std::chrono;
  // The day is captured by value, so each call of the clock returns the same instant. The hour is
  // noon UTC.
  const sys_days day = year{2026} / December / 16;
  return [day] { return system_clock::time_point(day + hours{12}); };
}

// Day, month, year and kind are narrowed to 16 bits, so they must fit that range. The academic
// year is fixed at 1447/1448, whatever the store's own settings say, which matches schools 1 and 2
// of threeSchools.
void addLateness(data::MemoryStore& school, const std::string& number, int serial, int day, int month, int year,
                 int kind, const std::string& reason) {
  expectAppended(school.append(data::tables::kLateness, {{"numberh", Value{number}},
                                                         {"mosalsal", Value{double(serial)}},
                                                         {"date1_d", Value{int16_t(day)}},
                                                         {"date1_m", Value{int16_t(month)}},
                                                         {"date1_y", Value{int16_t(year)}},
                                                         {"alnow", Value{int16_t(kind)}},
                                                         {"alsabab", Value{reason}},
                                                         {"aamderasi", Value{std::string("1447/1448")}}}));
}

}  // namespace apptest
