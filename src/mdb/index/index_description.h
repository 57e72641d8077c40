// What the index code needs to know of one real index (one B-tree): its columns as the key
// encoder sees them, where they sit in a row, its rules, its root and usage map, and a name for
// messages taken from the logical indexes it backs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mdb/internal/table_definition.h"
#include "mdb/keys/index_key_encoder.h"
#include "mdb/status.h"

namespace mdb::index {

inline constexpr uint8_t kIndexUnique = 0x01;
inline constexpr uint8_t kIndexIgnoreNulls = 0x02;
inline constexpr uint8_t kIndexRequired = 0x08;

struct IndexDescription {
  uint32_t number = 0;                  // real index number in the table definition
  std::string label;                    // "index 'PrimaryKey'", "index 'id'/'.rC'", or "index #2" when nameless
  std::vector<size_t> columnPositions;  // positions in TableDefinition::columns, index-column order
  std::vector<keys::IndexKeyColumn> keyColumns;
  uint32_t rootPage = 0;
  internal::RowPointer usageMap;
  bool primaryKey = false;
  bool unique = false;       // also set for primary keys
  bool ignoreNulls = false;  // a row whose key columns are all NULL gets no entry
  bool required = false;     // no key column may be NULL (also for primary keys)
  // Ok when every key can be built; otherwise why not (the index stays read-only).
  Status encodable;

  // The key of a row. `row` holds one value per column of the table definition, in its order.
  // nullopt (with Ok) when the index keeps no entry for this row (ignore-nulls, all NULL).
  Result<std::optional<Bytes>> keyFor(std::span<const Value> row) const;
  bool allKeyColumnsNull(std::span<const Value> row) const;
  bool anyKeyColumnNull(std::span<const Value> row) const;
};

// Descriptions of every real index of a table, in definition order. A real index that names a
// column the table lacks is Corrupt.
Result<std::vector<IndexDescription>> describeIndexes(const internal::TableDefinition& table, bool jet4,
                                                      const std::string& where);

}  // namespace mdb::index
