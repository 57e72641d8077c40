// The lateness history's columns and total: serial, date, kind, duration in minutes, reason, and
// the total lateness time as hours and minutes.
#pragma once

#include <string>
#include <vector>

#include "data/store.h"

namespace reports::lateness {

enum Column { Serial = 0, Date, Kind, Minutes, Reason, ColumnCount };

// The cells of one grid row from row `r` of an em_takhir selection.
std::vector<std::string> fillRow(const data::RowSet& rows, size_t r);

// Label8_0 from the duration cells shown: "h:m" with no leading zeros ("0:45", "1:5", "10:0").
std::string totalTime(const std::vector<std::vector<std::string>>& cells);

// The same total as paper and CSV write a duration: minutes always in two digits ("0:45", "1:05",
// "10:00"), so that a column of totals reads and sorts as times. A text that is not "h:m" is
// left as it is.
std::string paperTime(const std::string& windowTime);

}  // namespace reports::lateness
