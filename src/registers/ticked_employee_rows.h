// The register rows of all the employees one click touches, read in one pass over the table.
//
// The host selected each ticked employee's rows with a filter of its own (number equal to the
// employee's number), one pass over a table of many thousand rows per employee. Here one select
// asks for any of the numbers, and each row is credited to every employee whose own filter would
// have selected it: a text field's number equal as text, a numeric field's equal as a number
// (two numbers such as "12" and "012" then share the rows of 12, as their filters did).
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/store.h"

namespace registers {

class TickedEmployeeRows {
 public:
  // Employee numbers as the roster holds them; repeats are kept once, in first-seen order.
  explicit TickedEmployeeRows(const std::vector<std::string>& numbers);

  const std::vector<std::string>& numbers() const { return numbers_; }
  // Position of a number in numbers(); the number must be one of them.
  size_t indexOf(const std::string& number) const { return index_.at(number); }

  // The rows of `table` that hold any of the numbers and meet `where`, with `columns` (the
  // number field added when missing), in the store's order.
  mdb::Result<data::RowSet> select(data::Store& school, const std::string& table, std::vector<data::Condition> where,
                                   std::vector<std::string> columns) const;

  // Per number: the positions in `rows` of the rows its own filter selects, in the store's order.
  std::vector<std::vector<size_t>> split(const data::RowSet& rows) const;

  // Positions in numbers() whose filter selects a row holding `stored` in its number field.
  std::vector<size_t> holders(const mdb::Value& stored) const;

 private:
  std::vector<std::string> numbers_;
  std::unordered_map<std::string, size_t> index_;
  std::unordered_map<std::string, std::vector<size_t>> byText_;  // stored text equal to the number
  std::map<double, std::vector<size_t>> byNumber_;               // stored number equal to the number's value
};

}  // namespace registers
