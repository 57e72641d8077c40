// register-report: the three printed documents from the command line, as PDF or CSV.
//
//   register-report period  --school CODE --from 1448/6/1 --to 1448/6/30 --pdf OUT.pdf
//   register-report history --school CODE --employee NUMBER --kind lateness|absence --pdf OUT.pdf
//   register-report day     --school CODE --date 1448/7/8 --kind lateness --csv OUT.csv
//
// The school is found as the registers find it: its code in the registry C:\ziro95\REP3.mdb
// (drive C as data::SchoolFiles::standard() reaches it), or maAREF.mdb when the registry lists no
// school; `--file PATH` names a school database instead. Exit status as mdbtool's: 0 done, 1 a
// problem (unknown school, bad date, a file that cannot be read or written), 2 bad usage; errors
// go to `err` as one line. The report file is written all or nothing and never over a database
// (reports/report_file.h): the school file, its registry, any Access file, lock or journal.
// Writing a PDF needs a QGuiApplication to exist.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "data/school_files.h"

namespace register_report {

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The same with the school files of another folder than drive C's ziro95 (tests use a folder of
// their own: on Windows drive C is the machine's, where no test writes).
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const data::SchoolFiles& files);

}  // namespace register_report
