// New tables in an existing database, laid out the way Access lays out its own: a TDEF page, a
// usage-map holder page (owned and free-space maps, then a pair per Memo/OLE column), the
// catalog row with the column properties (Required, DefaultValue) in LvProp, entered in the
// catalog's indexes through the index code so Access finds the new name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mdb/status.h"
#include "mdb/value.h"

namespace mdb::write {

class DatabaseWriter;

struct ColumnSpec {
  std::string name;
  ColumnType type = ColumnType::Text;
  uint16_t size = 0;  // Text: characters (default 255); Binary: bytes (default 255)
  bool autoNumber = false;
  bool required = false;
  std::optional<Value> defaultValue;  // a literal: number, text or yes/no
  uint8_t precision = 18;             // Numeric
  uint8_t scale = 0;
};

struct TableSpec {
  std::string name;
  std::vector<ColumnSpec> columns;
};

// Adds the table inside the writer's current transaction; the caller commits.
// Returns the new table's definition page.
Result<uint32_t> createTable(DatabaseWriter& writer, const TableSpec& layoutSpec);

// The DefaultValue expression Access stores for a literal: text quoted, numbers as written.
std::string defaultExpression(const Value& literal);

}  // namespace mdb::write
