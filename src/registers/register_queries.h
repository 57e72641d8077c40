// The two filters the registers put to their table: all rows of one employee, and the rows of one
// employee on the date typed in the boxes (the row identity: number equal as text, day, month
// and year equal as numbers to the leading numbers of the boxes, an empty box counting as 0).
#pragma once

#include <string>
#include <vector>

#include "data/register_kind.h"
#include "data/store.h"
#include "registers/register_types.h"

namespace registers {

// day, month and year conditions for the boxes' texts.
std::vector<data::Condition> dateConditions(const data::RegisterTraits& traits, const DateBoxes& dates);

data::Query employeeRowsQuery(const data::RegisterTraits& traits, const std::string& number,
                              std::vector<std::string> columns = {});
data::Query dayRowsQuery(const data::RegisterTraits& traits, const std::string& number, const DateBoxes& dates,
                         std::vector<std::string> columns = {});

// Roster positions whose full name equals `name` exactly, in roster order.
std::vector<size_t> positionsOfName(const Roster& roster, const std::string& name);

// Rows known only by their names: each stands for every employee of that name (positionsOfName).
std::vector<RosterPositions> positionsOfNames(const Roster& roster, const std::vector<std::string>& names);

// Rows that carry their employee: each stands for that employee alone. A position the roster does
// not have (a row left from another roster) stands for nobody.
std::vector<RosterPositions> positionsOfEmployees(const Roster& roster, const std::vector<size_t>& employees);

}  // namespace registers
