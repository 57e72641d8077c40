/*
 * Turns stored absence rows into grid cells and tallies the excuses from those cells. Both steps
 * use the same two excuse constants, so a changed wording still counts correctly.
 */
#include "reports/absence_history.h"

#include "data/register_kind.h"
#include "reports/history_cells.h"

namespace reports::absence {

std::vector<std::string> fillRow(const data::RowSet& rows, size_t r) {
  const data::RegisterTraits& t = data::traitsOf(data::RegisterKind::Absence);
  std::vector<std::string> cells(ColumnCount);
  cells[Serial] = cellText(rows, r, "mosalsal");
  cells[Date] = dateCell(rows, r, t.yearField, t.monthField, t.dayField);
  cells[Excuse] = choiceCell(rows, r, t.choiceField, kWithExcuse, kWithoutExcuse);
  cells[Remarks] = cellText(rows, r, t.textField);
  return cells;
}

std::vector<std::string> counts(const std::vector<std::vector<std::string>>& cells) {
  size_t with = 0, without = 0;
  for (const auto& row : cells) {
    if (row[Excuse] == kWithExcuse) ++with;
    if (row[Excuse] == kWithoutExcuse) ++without;
  }
  // Three rows whose excuses are "نعم", "لا" and empty give "1", "1" and "3".
  return {std::to_string(with), std::to_string(without), std::to_string(cells.size())};
}

}  // namespace reports::absence
