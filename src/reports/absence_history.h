// The absence history's columns and counts: serial, date, excuse, remarks, and the absences with
// excuse, without excuse and in all.
#pragma once

#include <string>
#include <vector>

#include "data/store.h"

namespace reports::absence {

enum Column { Serial = 0, Date, Excuse, Remarks, ColumnCount };

inline constexpr const char* kWithExcuse = "نعم";
inline constexpr const char* kWithoutExcuse = "لا";

// The cells of one grid row from row `r` of an em_gheyab selection.
std::vector<std::string> fillRow(const data::RowSet& rows, size_t r);

// Label8_0, Label8_1, Label8_2, counted from the excuse cells shown, not from the table: a row
// whose excuse cell is empty counts only in the whole.
std::vector<std::string> counts(const std::vector<std::vector<std::string>>& cells);

}  // namespace reports::absence
