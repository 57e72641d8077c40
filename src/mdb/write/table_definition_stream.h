// The definition stream of a new table as the table and database creators lay it out, with the
// index blocks Access writes; apart from table_creator.h because it speaks in the format's own
// types (page layout, table definition, row pointers).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mdb/status.h"
#include "mdb/write/format.h"

namespace mdb::write {

// One index of a new table: a physical B-tree with one logical index (name) over it.
struct IndexSpec {
  std::string name;
  std::vector<std::pair<uint16_t, bool>> columns;  // column number, ascending
  uint8_t flags = 0;                               // 0x01 unique, 0x02 ignore nulls, 0x08 required
  bool primary = false;
  RowPointer usageMap;
  uint32_t rootPage = 0;
};

// The definition stream of a table (first page; continuation is refused), from its layout.
// Counts, maps and column descriptors come from the layout; indexes are described by specs.
Result<std::vector<uint8_t>> buildDefinition(const JetFormat& layout, const TableDefinition& table,
                                             const std::vector<IndexSpec>& indexes, uint16_t codePage);

}  // namespace mdb::write
