#include "reports/lateness_history.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "data/duration.h"
#include "data/register_kind.h"
#include "data/text_rules.h"
#include "reports/history_cells.h"

namespace reports::lateness {

std::vector<std::string> fillRow(const data::RowSet& rows, size_t r) {
  const data::RegisterTraits& t = data::traitsOf(data::RegisterKind::Lateness);
  std::vector<std::string> cells(ColumnCount);
  cells[Serial] = cellText(rows, r, "mosalsal");
  cells[Date] = dateCell(rows, r, t.yearField, t.monthField, t.dayField);
  cells[Kind] = choiceCell(rows, r, t.choiceField, t.choices[0], t.choices[1]);
  // An almodah that cannot be read shows nothing rather than the previous row's minutes, so a
  // damaged row never repeats another row's duration in the grid or in the total.
  std::optional<int> minutes = data::minutesOfDay(rows.at(r, "almodah"));
  cells[Minutes] = minutes ? std::to_string(*minutes) : std::string();
  cells[Reason] = cellText(rows, r, t.textField);
  return cells;
}

std::string totalTime(const std::vector<std::vector<std::string>>& cells) {
  // Each cell is read back as the number its caption holds, an empty one as 0, as the labels
  // were summed; the cells hold whole minutes, so the sum is whole.
  double sum = 0;
  for (const auto& row : cells) sum += data::leadingNumber(row[Minutes]);
  int64_t total = std::llround(sum);
  return std::to_string(total / 60) + ":" + std::to_string(total % 60);
}

std::string paperTime(const std::string& windowTime) {
  const size_t colon = windowTime.find(':');
  if (colon == std::string::npos || colon == 0 || windowTime.size() - colon - 1 != 1) return windowTime;
  for (size_t i = 0; i < windowTime.size(); ++i)
    if (i != colon && (windowTime[i] < '0' || windowTime[i] > '9')) return windowTime;
  return windowTime.substr(0, colon + 1) + "0" + windowTime.substr(colon + 1);
}

}  // namespace reports::lateness
