// What a write names: the field values of a row and the columns as the writer sees them. Apart
// from database_writer.h so that the writer's own pieces can speak of them without the public
// DatabaseWriter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mdb/read_request.h"
#include "mdb/value.h"

namespace mdb::write {

using FieldValues = std::vector<std::pair<std::string, Value>>;

// An equality condition on a column, as the reader's filtered reads take it.
using Condition = ::mdb::Condition;

// A column as the writer sees it: what a value must be, and what it gets when not given.
struct WritableColumn {
  std::string name;
  ColumnType type;
  uint16_t size = 0;  // Text: characters; Binary: bytes
  bool autoNumber = false;
  bool required = false;
  std::optional<Value> defaultValue;
};

}  // namespace mdb::write
