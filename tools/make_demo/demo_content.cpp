/*
 * Builds made-up schools, their staff and about four weeks of lateness and absence records, then
 * writes them through data::Store. demoEmployees and demoHistory each draw from their own
 * DemoRandom seeded from the school code, so a change to the draws in one does not shift the
 * other. The history refers to employees by position, so fillSchool needs the same staff list, in
 * the same order, that demoHistory was given. The two fill functions stop at the first failed
 * append and return its status; rows already appended are not taken back here.
 */
#include "demo_content.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <set>

#include "data/duration.h"
#include "data/school_tables.h"

namespace demo {
namespace {

// A small fixed-seed generator: the demo must come out the same on every machine.
class DemoRandom {
 public:
  // Unsigned arithmetic wraps modulo 2^64, which the generator relies on. The added constant keeps
  // a zero seed from giving a zero state.
  explicit DemoRandom(uint64_t seed) : state_(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
  // Returns 0 to n - 1; n must be positive, since zero would divide by zero. The shift drops the
  // low 33 bits, because the low bits of a generator modulo a power of two repeat after short
  // cycles, and the 31 bits left fit an int.
  int below(int n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state_ >> 33) % static_cast<uint64_t>(n));
  }
  // Uses one draw and returns a reference into the list, which must not be empty and must outlive
  // the reference.
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(below(static_cast<int>(items.size())))];
  }

 private:
  uint64_t state_;
};

const std::vector<std::string> kFirstNames = {
    "محمد", "أحمد",    "عبدالله", "خالد", "سعد",  "فهد",  "عبدالرحمن", "سلطان", "ناصر", "ماجد",
    "يوسف", "إبراهيم", "عمر",     "علي",  "حسن",  "طارق", "بندر",      "فيصل",  "تركي", "منصور",
    "صالح", "عادل",    "هشام",    "وليد", "نايف", "سامي", "راشد",      "حمد",   "زياد", "مشعل"};
const std::vector<std::string> kFatherNames = {"عبدالعزيز", "سليمان", "عبدالله", "محمد", "إبراهيم",   "حمد",  "ناصر",
                                               "سعود",      "علي",    "عثمان",   "صالح", "عبدالكريم", "يحيى", "موسى",
                                               "حسين",      "مبارك",  "سالم",    "عيسى", "جابر",      "منصور"};
const std::vector<std::string> kFamilyNames = {
    "العتيبي", "القحطاني", "الشمري",  "الدوسري", "الغامدي", "الزهراني", "المالكي", "الحربي", "السبيعي", "العنزي",
    "الشهري",  "البقمي",   "المطيري", "الرشيدي", "الخالدي", "التميمي",  "الجهني",  "السهلي", "الرويلي", "العمري"};
// The two empty entries among nine leave about two in nine lateness records without a reason.
// Adding or removing an entry also changes what the same draws select.
const std::vector<std::string> kLatenessReasons = {
    "زحام مروري",    "ظرف عائلي",        "موعد طبي", "عطل في السيارة", "", "مراجعة دائرة حكومية",
    "توصيل الأبناء", "انتظار حصة سابقة", ""};
const std::vector<std::string> kAbsenceRemarks = {"إجازة مرضية", "ظرف طارئ",  "", "مراجعة مستشفى",
                                                  "دون إشعار",   "وفاة قريب", ""};

}  // namespace

// Each code must be a decimal number, because demoEmployees turns it into the base of the employee
// numbers.
std::vector<DemoSchoolLayout> demoSchools() {
  return {
      {"1", "مدرسة النور الابتدائية", false, mdb::ColumnType::Long, mdb::ColumnType::DateTime, "1447-1448", 48},
      {"2", "متوسطة الفاروق", false, mdb::ColumnType::Text, mdb::ColumnType::Text, "1447-1448", 35},
      {"7", "ثانوية ابن خلدون", true, mdb::ColumnType::Text, mdb::ColumnType::Text, "1447-1448", 27},
  };
}

// The name fix-ups come after the loop, so they use no draws and leave the other employees' names
// as drawn.
std::vector<DemoEmployee> demoEmployees(const DemoSchoolLayout& school) {
  DemoRandom random(std::hash<std::string>{}(school.code) + 17);
  std::vector<DemoEmployee> staff;
  // Gives each school its own number range: code "7" starts at 7000 + 101 = 7101, and its 27
  // employees end at 7127. Ranges of neighbouring codes stay apart up to 1000 employees.
  const int base = 1000 * std::stoi(school.code);
  for (int i = 0; i < school.employees; ++i) {
    DemoEmployee e;
    e.number = base + 101 + i;
    e.name1 = random.pick(kFirstNames);
    e.name2 = random.pick(kFatherNames);
    e.name3 = random.pick(kFatherNames);
    e.name4 = random.pick(kFamilyNames);
    staff.push_back(e);
  }
  // Two employees with the same full name, as happens in large schools.
  if (staff.size() > 12) {
    // Only the names are copied; the numbers still differ. In school "1" these are employees 1105
    // and 1112.
    staff[11].name1 = staff[4].name1;
    staff[11].name2 = staff[4].name2;
    staff[11].name3 = staff[4].name3;
    staff[11].name4 = staff[4].name4;
  }
  // One employee without a third name part.
  if (staff.size() > 7) {
    staff[7].name3.clear();
    // Tells fillSchool to leave the column out of the row instead of storing an empty text.
    staff[7].name3Null = true;
  }
  return staff;
}

// Walks the days up to the given Gregorian date and draws each school day's records, dated in the
// Hijri calendar. A date that cannot be converted ends the whole history with that error.
mdb::Result<DemoHistory> demoHistory(const DemoSchoolLayout& school, const std::vector<DemoEmployee>& employees,
                                     int gregorianYear, int gregorianMonth, int gregorianDay) {
  using namespace std::chrono;
  DemoRandom random(std::hash<std::string>{}(school.code) + 99);
  DemoHistory history;
  const sys_days today = year{gregorianYear} / month{static_cast<unsigned>(gregorianMonth)} /
                         day{static_cast<unsigned>(gregorianDay)};
  // Covers 29 days, today included, which makes 20 or 21 school days. Going from oldest to newest
  // matters: fillSchool numbers the records in this order, so serials rise with the date.
  for (int back = 28; back >= 0; --back) {
    const sys_days when = today - days{back};
    const weekday wd{when};
    if (wd == Friday || wd == Saturday) continue;  // the school week runs Sunday to Thursday
    const year_month_day ymd{when};
    auto hijri = data::hijriDateOfDay(static_cast<int>(ymd.year()), static_cast<int>(unsigned(ymd.month())),
                                      static_cast<int>(unsigned(ymd.day())));
    if (!hijri) return hijri.status();
    // A school records an employee late at most once a day and absent at most once a day; the
    // registers show one row per employee, and a removal takes one row away.
    const int staff = static_cast<int>(employees.size());
    std::set<int> lateToday, absentToday;
    // Draws again until it finds an employee not yet in the day's set. This ends only while
    // someone is left to pick, which is why both counts below are capped at the staff size; with
    // no staff the counts are 0 and it is never called.
    auto someoneNot = [&](std::set<int>& already) {
      int e = random.below(staff);
      while (already.count(e) != 0) e = random.below(staff);
      already.insert(e);
      return e;
    };
    // One to four late employees a day, against none to two absent ones further down.
    const int late = std::min(1 + random.below(4), staff);
    for (int k = 0; k < late; ++k) {
      DemoLateness l;
      // A zero-based position in the employees list, not the employee number.
      l.employee = someoneNot(lateToday);
      l.date = *hijri;
      l.kind = 1 + random.below(2);
      // Five to 90 minutes in steps of five: a draw of 0 gives 5, and 17 gives 5 + 85 = 90.
      l.minutes = 5 + 5 * random.below(18);
      l.reason = random.pick(kLatenessReasons);
      history.lateness.push_back(l);
    }
    const int absent = std::min(random.below(3), staff);
    for (int k = 0; k < absent; ++k) {
      DemoAbsence a;
      a.employee = someoneNot(absentToday);
      a.date = *hijri;
      a.excuse = 1 + random.below(2);
      a.remark = random.pick(kAbsenceRemarks);
      history.absence.push_back(a);
    }
  }
  return history;
}

mdb::Status fillRegistry(data::Store& registry, const std::vector<DemoSchoolLayout>& schools) {
  for (const auto& s : schools) {
    auto row = registry.append(data::tables::kSchools, {{data::tables::kSchoolName, mdb::Value{s.name}},
                                                        {data::tables::kSchoolCode, mdb::Value{s.code}}});
    if (!row) return row.status();
  }
  return mdb::Status::ok();
}

// Writes the settings row, then the employees, then both registers, translating each record's list
// position into the employee number that the rows carry.
mdb::Status fillSchool(data::Store& school, const DemoSchoolLayout& layout, const std::vector<DemoEmployee>& employees,
                       const DemoHistory& history) {
  using namespace data::tables;
  auto year = school.append(kSchoolSettings, {{kAcademicYear, mdb::Value{layout.academicYear}}});
  if (!year) return year.status();

  for (const auto& e : employees) {
    std::vector<data::Field> fields = {
        {kEmployeeNumber, mdb::Value{std::to_string(e.number)}},
        {kName1, mdb::Value{e.name1}},
        {kName2, mdb::Value{e.name2}},
        {kName4, mdb::Value{e.name4}},
    };
    if (!e.name3Null) fields.push_back({kName3, mdb::Value{e.name3}});
    auto row = school.append(kEmployees, fields);
    if (!row) return row.status();
  }

  // The column's type is asked of the store because it can differ between school layouts, and
  // encodeDuration needs it to produce a value in the form this column holds.
  auto durationType = school.fieldType(kLateness, kDuration);
  if (!durationType) return durationType.status();
  // Last serial used per employee number. A missing entry starts at 0 and is incremented before
  // use, so an employee's first lateness gets 1 and the third gets 3, whatever other employees'
  // records lie between.
  std::map<int, int> latenessSerial;
  for (const auto& l : history.lateness) {
    auto duration = data::encodeDuration(l.minutes, *durationType);
    if (!duration) return duration.status();
    const auto& e = employees[static_cast<size_t>(l.employee)];
    auto row = school.append(kLateness, {{kEmployeeNumber, mdb::Value{std::to_string(e.number)}},
                                         {kSerial, mdb::Value{static_cast<double>(++latenessSerial[e.number])}},
                                         {"date1_d", mdb::Value{std::to_string(l.date.day)}},
                                         {"date1_m", mdb::Value{std::to_string(l.date.month)}},
                                         {"date1_y", mdb::Value{std::to_string(l.date.year)}},
                                         {"alnow", mdb::Value{static_cast<int16_t>(l.kind)}},
                                         {kAcademicYear, mdb::Value{layout.academicYear}},
                                         {"alsabab", mdb::Value{l.reason}},
                                         {kDuration, *duration}});
    if (!row) return row.status();
  }
  // Absences count separately, so an employee with three latenesses still starts here at 1.
  std::map<int, int> absenceSerial;
  for (const auto& a : history.absence) {
    const auto& e = employees[static_cast<size_t>(a.employee)];
    auto row = school.append(kAbsence, {{kEmployeeNumber, mdb::Value{std::to_string(e.number)}},
                                        {kSerial, mdb::Value{static_cast<double>(++absenceSerial[e.number])}},
                                        {"date_d", mdb::Value{std::to_string(a.date.day)}},
                                        {"date_m", mdb::Value{std::to_string(a.date.month)}},
                                        {"date_y", mdb::Value{std::to_string(a.date.year)}},
                                        {"othr", mdb::Value{static_cast<int16_t>(a.excuse)}},
                                        {kAcademicYear, mdb::Value{layout.academicYear}},
                                        {"remark", mdb::Value{a.remark}}});
    if (!row) return row.status();
  }
  return mdb::Status::ok();
}

}  // namespace demo
