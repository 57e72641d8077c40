// Writes the demo drive: the registry REP3.mdb and one database per demo school, made with the
// engine exactly as the school system's files are laid out.
#pragma once

#include <string>
#include <vector>

#include "data/hijri_date.h"
#include "demo_content.h"
#include "mdb/status.h"
#include "mdb/table_creator.h"

namespace demo {

// Creates `folder` (the folder standing for C:\ziro95) and the files in it. Refuses to touch a
// folder that already holds REP3.mdb, so a real school's files are never overwritten.
// Today's Gregorian date decides the Hijri dates of the history.
mdb::Status writeDemoDrive(const std::string& folder, int gregorianYear, int gregorianMonth, int gregorianDay);

// The same, with the history ending on the day the program will show as today: the calendar day
// of `clock` in the machine's time zone, as data::todayHijri reads it (not the UTC day).
mdb::Status writeDemoDriveForToday(const std::string& folder, const data::Clock& clock);

// The school's tables as an Access user would have made them for this school (field types follow
// the layout: numberh, almodah), with a few fields the school system keeps beside them.
std::vector<mdb::write::TableSpec> schoolTables(const DemoSchoolLayout& school);

// Creates a new database file (Jet 3 in code page 1256, else Jet 4) holding these tables.
mdb::Status createDatabaseFile(const std::string& path, bool jet3, const std::vector<mdb::write::TableSpec>& tables);

}  // namespace demo
