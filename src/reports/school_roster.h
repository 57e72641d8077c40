// The school's employees as the reports list them: every row of em_empolyee, in Arabic
// alphabetical order of the full name, and the school's name and academic year for a heading.
#pragma once

#include <string>
#include <vector>

#include "data/school_files.h"
#include "data/store.h"

namespace reports {

struct RosterEntry {
  std::string number;  // numberh in text form
  std::string name;    // the full name, as the registers build it
};

// Every employee, in Arabic alphabetical order; namesakes stay side by side, ordered by number so
// that one report always prints them in the same order.
mdb::Result<std::vector<RosterEntry>> arabicRoster(data::Store& school);

// What a report says about the school above its table.
struct SchoolHeading {
  std::string schoolName;    // mar1 of the registry row whose file this is; empty when none names it
  std::string academicYear;  // aamderasi of sch_start1's first row; empty when it has none
};

// The year from the school database; the name from the registry REP3.mdb beside it, when the
// registry lists a school whose file is `schoolPath`. A registry that cannot be read leaves the
// name empty: a missing name must not stop a report from printing.
SchoolHeading schoolHeading(data::StoreOpener& stores, const data::SchoolFiles& files, const std::string& schoolPath,
                            data::Store& school);

}  // namespace reports
