// What Database::check() reports; apart from database.h so the integrity check itself can fill
// it without including the public Database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mdb {

// What an integrity check found; empty problems means the file is sound as far as we can tell.
struct CheckReport {
  std::vector<std::string> problems;
  // What Access itself leaves in a sound file and the check does not count as damage: counts it
  // does not keep for some system tables, and the pages of dropped tables and deleted long values
  // that only compacting returns to the free pages. The engine's own writes leave none of these.
  std::vector<std::string> notes;
  uint32_t pages = 0;
  uint32_t tablesChecked = 0;
  uint64_t rowsChecked = 0;
  uint64_t longValuesChecked = 0;
  // How the long values checked were stored: in the row, in one LVAL row, in a chain of rows.
  uint64_t longValuesInline = 0;
  uint64_t longValuesSingleRow = 0;
  uint64_t longValuesChained = 0;
};

}  // namespace mdb
