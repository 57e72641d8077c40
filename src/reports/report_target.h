// Where a report may be written. A report saved over a school's file would put a PDF where the
// year's record was, with no way back; a file dialog or a command line makes that one slip of the
// hand away, since the school files sit in the folder the operator works in. So every writer of a
// report (register-report, the windows' save, export and print to file) asks here first.
//
// A name reaches a file as Windows and Wine reach it: symbolic links followed, "." and ".."
// resolved, ASCII letter case of names ignored (the host program opens M1AREF.MDB and m1aref.mdb
// as one file, and so does the engine).
#pragma once

#include <optional>
#include <string>

namespace reports {

// Why a report may not be written at `target`, as one English phrase ("it is the school database
// the report reads"), or nothing when it may. Refused:
//  - the school file `schoolPath` the report reads ("" when there is none), or the registry
//    REP3.mdb beside it, by any name that reaches them (a link, another letter case, a hard link);
//  - an existing file that begins as an Access database does (Jet 3, Jet 4 or ACE), whatever its
//    name, or one that cannot be read to tell;
//  - a name that a database or its companions bear (.mdb, .accdb, Access's .ldb and .laccdb lock
//    files, the engine's -journal), existing or not.
std::optional<std::string> databaseTargetReason(const std::string& target, const std::string& schoolPath);

}  // namespace reports
