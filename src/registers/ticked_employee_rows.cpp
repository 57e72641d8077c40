/*
 * Fetches the rows of many employee numbers with one query and sorts them back out per number. The
 * constructor files each distinct number under its exact text and, where it has one, its numeric
 * value. After select has read the table, split walks the rows and asks holders who owns each,
 * which picks the lookup by the type of the stored value. Positions in numbers_ link the lookups
 * and the result.
 */
#include "registers/ticked_employee_rows.h"

#include <algorithm>
#include <cmath>

#include "data/school_tables.h"
#include "data/value_conversion.h"

namespace registers {

namespace t = data::tables;

TickedEmployeeRows::TickedEmployeeRows(const std::vector<std::string>& numbers) {
  for (const std::string& number : numbers) {
    // A repeat leaves the first entry in place and is skipped, so index_ and numbers_ stay in
    // step.
    if (!index_.emplace(number, numbers_.size()).second) continue;
    const size_t at = numbers_.size();
    numbers_.push_back(number);
    // The filter's value is the number's text: a text field compares it exactly, a numeric field
    // compares the number the text holds (none: no row).
    byText_[number].push_back(at);
    // "12" followed by "012" gives two byText_ entries but a single byNumber_ entry, 12 with
    // positions 0 and 1.
    if (auto n = data::numberInText(number)) byNumber_[*n == 0 ? 0.0 : *n].push_back(at);
  }
}

mdb::Result<data::RowSet> TickedEmployeeRows::select(data::Store& school, const std::string& table,
                                                     std::vector<data::Condition> where,
                                                     std::vector<std::string> columns) const {
  // split finds the owners through this column and would return only empty lists without it.
  if (std::find(columns.begin(), columns.end(), t::kEmployeeNumber) == columns.end())
    columns.push_back(t::kEmployeeNumber);
  data::AnyOf anyNumber{t::kEmployeeNumber, {}};
  for (const std::string& number : numbers_) anyNumber.values.push_back(mdb::Value{number});
  return school.select(data::Query{table, std::move(where), std::move(columns), {std::move(anyNumber)}});
}

std::vector<size_t> TickedEmployeeRows::holders(const mdb::Value& stored) const {
  if (const auto* text = std::get_if<std::string>(&stored)) {
    auto it = byText_.find(*text);
    return it == byText_.end() ? std::vector<size_t>{} : it->second;
  }
  auto n = data::numericValue(stored);
  if (!n || std::isnan(*n)) return {};  // a null (or NaN) number equals nothing
  auto it = byNumber_.find(*n == 0 ? 0.0 : *n);
  return it == byNumber_.end() ? std::vector<size_t>{} : it->second;
}

std::vector<std::vector<size_t>> TickedEmployeeRows::split(const data::RowSet& rows) const {
  std::vector<std::vector<size_t>> of(numbers_.size());
  const int column = rows.column(t::kEmployeeNumber);
  if (column < 0) return of;
  for (size_t r = 0; r < rows.rows.size(); ++r)
    for (size_t i : holders(rows.rows[r].values[static_cast<size_t>(column)])) of[i].push_back(r);
  return of;
}

}  // namespace registers
