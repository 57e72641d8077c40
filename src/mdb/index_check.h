// The check of a table's indexes against its rows, for tools: every B-tree walked and compared
// with its usage map, and every entry with the keys derived again from the live rows.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "mdb/status.h"
#include "mdb/table.h"

namespace mdb {

struct IndexCheck {
  std::vector<std::string> problems;  // empty: the indexes match the rows
  std::vector<std::string> notes;     // what could only be checked in part, and why
  size_t indexesChecked = 0;
  size_t entriesChecked = 0;
};

// Every real index of the table. An index whose keys cannot be built (no code table for its sort
// order) is checked on its shape and row pointers only, and a note says so.
Result<IndexCheck> checkIndexes(const Table& table);

}  // namespace mdb
