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

}  // namespace reports::lateness
