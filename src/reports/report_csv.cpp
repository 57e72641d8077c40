/*
 * Turns report results into CSV text in two steps. The table builders lay out headings, entries
 * and totals as rows of plain strings, and csvText then escapes the cells and joins them. Escaping
 * waits for that last step because dayListTable, periodEmployeesTable and periodDaysTable also
 * feed the printed documents, where an added apostrophe or quote would show on paper. Nothing is
 * kept between calls.
 */
#include "reports/report_csv.h"

#include <string_view>

#include "reports/hijri_days.h"
#include "reports/history_layout.h"
#include "reports/lateness_history.h"

namespace reports {

namespace {

// A plain decimal number: an optional sign, digits, at most one point.
bool isNumber(const std::string& text) {
  // Reads the first character unchecked, so asText rules out empty text before calling. "-5" and
  // "+1.5" pass; "-" alone, "1.2.3" and "-5%" don't.
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') digits = true;
    else if (text[i] == '.' && !point) point = true;
    else return false;
  }
  return digits;
}

// A spreadsheet runs a cell that begins with =, +, - or @ as a formula (and some read a leading
// tab or carriage return past): a name or a reason typed as "=HYPERLINK(...)" must reach the
// sheet as text. The usual defence: a leading apostrophe, which the sheet shows as text and hides.
// Numbers, negative ones included, stay numbers.
std::string asText(const std::string& text) {
  // The order of the tests matters: text[0] is read only once the text is known not to be empty.
  if (text.empty() || std::string_view("=+-@\t\r").find(text[0]) == std::string_view::npos || isNumber(text))
    return text;
  return "'" + text;
}

std::string field(const std::string& stored) {
  // The apostrophe goes on before quoting, so it lands inside the quotes: =A1,"x" becomes
  // "'=A1,""x""".
  const std::string text = asText(stored);
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

CsvTable employeeRecordTable(data::RegisterKind kind, const std::string& name, const std::string& number,
                             const HistoryGrid& grid) {
  const HistoryLayout& layout = historyLayout(kind);
  CsvTable table;
  std::vector<std::string> header = {"الرقم", "اسم الموظف"};
  for (const HistoryColumn& c : layout.columns) header.push_back(c.headerCaption);
  table.push_back(header);
  for (const auto& row : grid.rows) {
    // Number and name are repeated on each line, so a row still says whose it is after sorting or
    // filtering.
    std::vector<std::string> line = {number, name};
    line.insert(line.end(), row.begin(), row.end());
    table.push_back(std::move(line));
  }
  // Stops at the shorter of the two lists, so a caption without a value, or a value without a
  // caption, gives no line.
  for (size_t i = 0; i < layout.totals.size() && i < grid.totals.size(); ++i)
    table.push_back({layout.totals[i].caption, lateness::paperTime(grid.totals[i])});
  return table;
}

CsvTable dayListTable(const DayList& list) {
  const bool lateness = list.kind == data::RegisterKind::Lateness;
  CsvTable table;
  // dayListDocument gives one width per column of these headings, five for lateness and four
  // otherwise; a column added here needs one there too.
  if (lateness) table.push_back({"الرقم", "اسم الموظف", "النوع", "المدة بالدقائق", "السبب"});
  else table.push_back({"الرقم", "اسم الموظف", "بعذر", "الملاحظات"});
  for (const DayListEntry& e : list.entries) {
    if (lateness) table.push_back({e.number, e.name, e.choice, e.minutes, e.text});
    else table.push_back({e.number, e.name, e.choice, e.text});
  }
  return table;
}

CsvTable dayListCsvTable(const DayList& list) {
  // The date line comes before the headings, so this table can't go to fromTable, which takes the
  // first row as headings.
  CsvTable table{{"التاريخ", hijriText(list.date)}};
  for (auto& row : dayListTable(list)) table.push_back(std::move(row));
  if (list.kind == data::RegisterKind::Lateness) {
    table.push_back({"عدد المتأخرين", std::to_string(list.entries.size())});
    table.push_back({"مجموع ساعات التأخير", list.totalTime});
  } else {
    table.push_back({"الغياب بعذر", std::to_string(list.withExcuse)});
    table.push_back({"الغياب بدون عذر", std::to_string(list.withoutExcuse)});
    table.push_back({"المجموع الكلي", std::to_string(list.entries.size())});
  }
  return table;
}

CsvTable periodEmployeesTable(const PeriodReport& report) {
  CsvTable table;
  table.push_back({"الرقم", "اسم الموظف", "عدد مرات التأخير", "مجموع ساعات التأخير", "الغياب بعذر", "الغياب بدون عذر",
                   "مجموع الغياب"});
  auto line = [](const std::string& number, const std::string& name, const EmployeeFigures& e) {
    return std::vector<std::string>{number,
                                    name,
                                    std::to_string(e.latenessRows),
                                    latenessTime(e),
                                    std::to_string(e.absencesWithExcuse),
                                    std::to_string(e.absencesWithoutExcuse),
                                    std::to_string(e.absences)};
  };
  for (const EmployeeFigures& e : report.employees) table.push_back(line(e.number, e.name, e));
  // The school's line stays last: periodDocument emphasises one row of this table for it.
  table.push_back(line("", "مجموع المدرسة", report.school));
  return table;
}

CsvTable periodDaysTable(const PeriodReport& report) {
  CsvTable table;
  table.push_back({"التاريخ", "اليوم", "التاريخ الميلادي", "عدد المتأخرين", "عدد الغائبين"});
  for (const DayFigures& d : report.days)
    table.push_back(
        {d.label, d.weekday, d.gregorian, std::to_string(d.lateEmployees), std::to_string(d.absentEmployees)});
  return table;
}

std::string csvText(const std::vector<CsvTable>& tables) {
  std::string out = kUtf8ByteOrderMark;
  for (size_t t = 0; t < tables.size(); ++t) {
    // The separator goes before each table but the first, so the file doesn't end with an empty
    // line. With no tables the result is the byte-order mark alone.
    if (t > 0) out += "\r\n";
    for (const auto& row : tables[t]) {
      for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0) out += ',';
        out += field(row[i]);
      }
      out += "\r\n";
    }
  }
  return out;
}

}  // namespace reports
