// The three reports as CSV for a spreadsheet: UTF-8 with a byte-order mark (without it a
// spreadsheet on Windows reads the Arabic as the machine's code page), comma-separated, CRLF line
// ends, a field quoted when it holds a comma, a quote or a line break. Stored text is written as
// stored, except that a text a spreadsheet would run as a formula (one that begins with =, +, -, @,
// a tab or a carriage return and is not a number) gets a leading apostrophe.
#pragma once

#include <string>
#include <vector>

#include "reports/day_list.h"
#include "reports/history_grid.h"
#include "reports/period_report.h"

namespace reports {

inline constexpr const char* kUtf8ByteOrderMark = "\xEF\xBB\xBF";

using CsvTable = std::vector<std::vector<std::string>>;

// The tables written to the file, in order; one empty line between two tables.
CsvTable employeeRecordTable(data::RegisterKind kind, const std::string& name, const std::string& number,
                             const HistoryGrid& grid);
// The day list's entries, headings first: the printed table.
CsvTable dayListTable(const DayList& list);
// The day list as its CSV file holds it: a first line with the date, the entries, then the totals
// as paper prints them, one line each, as the employee record's CSV ends with its totals.
CsvTable dayListCsvTable(const DayList& list);
// The employees with the school's totals as the last line; then the days.
CsvTable periodEmployeesTable(const PeriodReport& report);
CsvTable periodDaysTable(const PeriodReport& report);

std::string csvText(const std::vector<CsvTable>& tables);

}  // namespace reports
