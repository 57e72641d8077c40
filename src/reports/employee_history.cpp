/*
 * Builds the history grid of one roster employee, chosen by name or by position. Both build and
 * buildOf settle on an employee number and pass it to rowsOf, which queries the register's table,
 * fills the cells and derives the scroll range and totals. The kind given at construction decides
 * the table, the cell filler and the form of the totals. Failures are reported inside the returned
 * grid, through its skipped status.
 */
#include "reports/employee_history.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "reports/absence_history.h"
#include "reports/lateness_history.h"

namespace reports {

// The furthest scroll position puts the last row at the top: 5 rows give 4 * kRowPitch, while 0 or
// 1 row gives 0, so there is nothing to scroll.
ScrollRange scrollRangeFor(int rowCount) {
  ScrollRange range;
  // Clamped only where an int would overflow, millions of rows away.
  long long top = rowCount > 1 ? static_cast<long long>(kRowPitch) * (rowCount - 1) : 0;
  range.maximum = static_cast<int>(std::min<long long>(top, std::numeric_limits<int>::max()));
  range.singleStep = kRowPitch;
  range.pageStep = kRowPitch;
  return range;
}

EmployeeHistory::EmployeeHistory(data::RegisterKind kind, std::vector<std::string> rosterNames,
                                 std::vector<std::string> rosterNumbers)
    : kind_(kind), names_(std::move(rosterNames)), numbers_(std::move(rosterNumbers)) {}

std::optional<std::string> EmployeeHistory::employeeNumber(const std::string& name) const {
  for (size_t j = 0; j < names_.size(); ++j) {
    if (names_[j] != name) continue;
    if (j >= numbers_.size()) return std::nullopt;
    return numbers_[j];
  }
  return std::nullopt;
}

std::optional<std::string> EmployeeHistory::employeeNumberAt(size_t position) const {
  // Checked against both lists, since the constructor does not require them to be equally long.
  if (position >= names_.size() || position >= numbers_.size()) return std::nullopt;
  return numbers_[position];
}

// Has as many entries as a filled grid's totals, one for lateness and three for absence.
std::vector<std::string> EmployeeHistory::resetTotals() const {
  return kind_ == data::RegisterKind::Lateness ? std::vector<std::string>{"0"}
                                               : std::vector<std::string>{"0", "0", "0"};
}

HistoryGrid EmployeeHistory::build(data::Store* store, const std::string& name) const {
  HistoryGrid grid;
  grid.totals = resetTotals();

  std::optional<std::string> number = employeeNumber(name);
  if (!number) {
    grid.skipped = mdb::Status::error(mdb::ErrorCode::NotFound, mdb::ErrorKind::Explained,
                                      "الاسم \"" + name + "\" ليس في قائمة موظفي السجل.");
    return grid;
  }
  return rowsOf(store, *number);
}

HistoryGrid EmployeeHistory::buildOf(data::Store* store, size_t position) const {
  if (position >= names_.size() || position >= numbers_.size()) {
    HistoryGrid grid;
    grid.totals = resetTotals();
    grid.skipped = mdb::Status::error(mdb::ErrorCode::NotFound, "no such employee in the register's roster");
    return grid;
  }
  return rowsOf(store, numbers_[position]);
}

HistoryGrid EmployeeHistory::rowsOf(data::Store* store, const std::string& number) const {
  HistoryGrid grid;
  grid.totals = resetTotals();
  if (store == nullptr) {
    grid.skipped = mdb::Status::error(mdb::ErrorCode::NotFound, mdb::ErrorKind::Explained,
                                      "لم تُفتح قاعدة بيانات المدرسة.");
    return grid;
  }

  const data::RegisterTraits& traits = data::traitsOf(kind_);
  data::Query query;
  query.table = traits.table;
  query.where = {{"numberh", mdb::Value(number)}};
  mdb::Result<data::RowSet> selected = store->select(query);
  if (!selected) {
    // Showing the previous employee's rows under this name would mislead: the grid stays empty.
    grid.skipped = selected.status();
    return grid;
  }

  const data::RowSet& rows = *selected;
  // An employee without rows is not a failure: skipped is left alone and the reset totals stand.
  if (rows.rows.empty()) return grid;

  grid.rows.reserve(rows.rows.size());
  for (size_t r = 0; r < rows.rows.size(); ++r) {
    grid.rows.push_back(kind_ == data::RegisterKind::Lateness ? lateness::fillRow(rows, r) : absence::fillRow(rows, r));
  }
  grid.scroll = scrollRangeFor(static_cast<int>(grid.rows.size()));
  // The totals are worked out from the finished cells, not the stored values, so this has to
  // follow the loop.
  grid.totals = kind_ == data::RegisterKind::Lateness ? std::vector<std::string>{lateness::totalTime(grid.rows)}
                                                      : absence::counts(grid.rows);
  return grid;
}

}  // namespace reports
