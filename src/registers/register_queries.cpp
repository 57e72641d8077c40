/*
 * Builds the conditions that pick register rows and resolves ticked rows to roster positions. The
 * day filter is the employee filter with the three date conditions added, so both select an
 * employee in the same way. The position lists index the roster's names and numbers alike.
 */
#include "registers/register_queries.h"

#include "data/school_tables.h"
#include "data/text_rules.h"

namespace registers {

std::vector<data::Condition> dateConditions(const data::RegisterTraits& traits, const DateBoxes& dates) {
  // Boxes holding "5" and "05" select the same rows, since the number is compared and not the
  // typed text.
  return {{traits.dayField, mdb::Value{data::leadingNumber(dates.day)}},
          {traits.monthField, mdb::Value{data::leadingNumber(dates.month)}},
          {traits.yearField, mdb::Value{data::leadingNumber(dates.year)}}};
}

data::Query employeeRowsQuery(const data::RegisterTraits& traits, const std::string& number,
                              std::vector<std::string> columns) {
  return data::Query{traits.table, {{data::tables::kEmployeeNumber, mdb::Value{number}}}, std::move(columns)};
}

data::Query dayRowsQuery(const data::RegisterTraits& traits, const std::string& number, const DateBoxes& dates,
                         std::vector<std::string> columns) {
  data::Query query = employeeRowsQuery(traits, number, std::move(columns));
  for (data::Condition& c : dateConditions(traits, dates)) query.where.push_back(std::move(c));
  return query;
}

std::vector<size_t> positionsOfName(const Roster& roster, const std::string& name) {
  std::vector<size_t> positions;
  // Stopping at the shorter list keeps each returned position valid in numbers as well as in
  // names.
  for (size_t i = 0; i < roster.names.size() && i < roster.numbers.size(); ++i)
    if (roster.names[i] == name) positions.push_back(i);
  return positions;
}

std::vector<RosterPositions> positionsOfNames(const Roster& roster, const std::vector<std::string>& names) {
  std::vector<RosterPositions> out;
  out.reserve(names.size());
  // A name not on the roster still gets an entry, an empty one, so the result stays in step with
  // names.
  for (const std::string& name : names) out.push_back(positionsOfName(roster, name));
  return out;
}

std::vector<RosterPositions> positionsOfEmployees(const Roster& roster, const std::vector<size_t>& employees) {
  std::vector<RosterPositions> out;
  out.reserve(employees.size());
  for (size_t position : employees) {
    // Checked against both lists, because a position may come from an earlier roster and is later
    // used to index numbers.
    if (position < roster.names.size() && position < roster.numbers.size()) out.push_back({position});
    else out.push_back({});
  }
  return out;
}

}  // namespace registers
