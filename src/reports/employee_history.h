// The selection handling of a history window without the window: from a clicked name to the grid.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/register_kind.h"
#include "data/store.h"
#include "reports/history_grid.h"

namespace reports {

class EmployeeHistory {
 public:
  // The roster lists of the register that opened the window: full names and employee numbers,
  // parallel and in the employee table's order.
  EmployeeHistory(data::RegisterKind kind, std::vector<std::string> rosterNames,
                  std::vector<std::string> rosterNumbers);

  data::RegisterKind kind() const { return kind_; }
  const std::vector<std::string>& rosterNames() const { return names_; }

  // The employee number of the first roster entry whose full name equals `name` exactly; later
  // namesakes are never reached. Unset when no entry matches or the numbers list is short.
  std::optional<std::string> employeeNumber(const std::string& name) const;
  // The employee number of the roster entry at `position`; unset past the end of either list.
  std::optional<std::string> employeeNumberAt(size_t position) const;

  // Every row of the register's table for the employee named `name`, in the store's order, filled
  // into cells, with the totals and the scroll range. A failing step leaves the grid empty with
  // the totals at "0" and says what failed in `skipped`.
  HistoryGrid build(data::Store* store, const std::string& name) const;

  // The same for the employee at `position` in the roster: of two namesakes, the one meant.
  HistoryGrid buildOf(data::Store* store, size_t position) const;

  // The totals as the window shows them before any rows are counted.
  std::vector<std::string> resetTotals() const;

 private:
  HistoryGrid rowsOf(data::Store* store, const std::string& number) const;

  data::RegisterKind kind_;
  std::vector<std::string> names_;
  std::vector<std::string> numbers_;
};

}  // namespace reports
