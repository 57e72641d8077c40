// What the demo drive holds: three schools with their staff and a few weeks of history.
//
// The content is made the same way on every run (a fixed seed), so screenshots and notes can
// name employees; only the dates follow today's Hijri date, so the history ends today.
#pragma once

#include <string>
#include <vector>

#include "data/hijri_date.h"
#include "data/store.h"
#include "mdb/value.h"

namespace demo {

// How one school's file is laid out: the field types differ from school to school, as they do
// in the host system's files.
struct DemoSchoolLayout {
  std::string code;                                            // school code in MAR1; the file is m<code>AREF.mdb
  std::string name;                                            // mar1
  bool jet3 = false;                                           // Jet 3 with code page 1256, else Jet 4
  mdb::ColumnType employeeNumberType = mdb::ColumnType::Long;  // numberh of em_empolyee
  mdb::ColumnType durationType = mdb::ColumnType::DateTime;    // almodah
  std::string academicYear;
  int employees = 40;
};

// The three demo schools, codes 1, 2 and 7.
std::vector<DemoSchoolLayout> demoSchools();

struct DemoEmployee {
  int number = 0;
  std::string name1, name2, name3, name4;  // name3 may be empty: written as null
  bool name3Null = false;
};

// The staff of a school: realistic four-part Arabic names; two employees share one full name and
// one has no third name part.
std::vector<DemoEmployee> demoEmployees(const DemoSchoolLayout& school);

struct DemoLateness {
  int employee = 0;
  data::HijriDate date;
  int kind = 1;  // 1 at the start of the day, 2 for a lesson
  int minutes = 0;
  std::string reason;
};

struct DemoAbsence {
  int employee = 0;
  data::HijriDate date;
  int excuse = 1;  // 1 yes, 2 no
  std::string remark;
};

struct DemoHistory {
  std::vector<DemoLateness> lateness;
  std::vector<DemoAbsence> absence;
};

// A few weeks of school days ending with `today` (Sunday to Thursday), in date order.
mdb::Result<DemoHistory> demoHistory(const DemoSchoolLayout& school, const std::vector<DemoEmployee>& employees,
                                     int gregorianYear, int gregorianMonth, int gregorianDay);

// Writes the registry rows (MAR1) into a store whose tables exist.
mdb::Status fillRegistry(data::Store& registry, const std::vector<DemoSchoolLayout>& schools);

// Writes a school's rows (sch_start1, em_empolyee, em_takhir, em_gheyab) into a store whose
// tables exist, serials numbered per employee as the registers number them.
mdb::Status fillSchool(data::Store& school, const DemoSchoolLayout& layout, const std::vector<DemoEmployee>& employees,
                       const DemoHistory& history);

}  // namespace demo
