// The day's list: what a register has recorded for one date, as it goes on paper.
#pragma once

#include <string>
#include <vector>

#include "data/hijri_date.h"
#include "data/register_kind.h"
#include "data/store.h"

namespace reports {

struct DayListEntry {
  std::string name;
  std::string number;
  std::string choice;   // the kind of lateness, or the excuse answer ("نعم", "لا"); empty if unknown
  std::string minutes;  // lateness: the duration in minutes as the history shows it; absence: empty
  std::string text;     // the reason or the remarks
};

struct DayList {
  data::RegisterKind kind = data::RegisterKind::Lateness;
  data::HijriDate date;
  // One entry per recorded row of a roster employee, in Arabic order of the names (the recorded
  // list's order); an employee with two rows that day has two entries.
  std::vector<DayListEntry> entries;
  std::string totalTime = "0:00";  // lateness: the day's lateness as h:mm
  int withExcuse = 0;             // absence
  int withoutExcuse = 0;          // absence
};

// The rows of the register's table whose day, month and year equal `date`'s numbers (the
// registers' own row identity), one read of the table. A date with a part 0 (a box left empty)
// is refused with a sentence for the operator.
mdb::Result<DayList> buildDayList(data::Store& school, data::RegisterKind kind, const data::HijriDate& date);

}  // namespace reports
