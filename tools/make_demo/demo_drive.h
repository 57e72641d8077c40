// Writes the demo drive: the registry REP3.mdb and one database per demo school, made with the
// engine exactly as the school system's files are laid out.
#pragma once

#include <string>

#include "mdb/status.h"

namespace demo {

// Creates `folder` (the folder standing for C:\ziro95) and the files in it. Refuses to touch a
// folder that already holds REP3.mdb, so a real school's files are never overwritten.
// Today's Gregorian date decides the Hijri dates of the history.
mdb::Status writeDemoDrive(const std::string& folder, int gregorianYear, int gregorianMonth, int gregorianDay);

}  // namespace demo
