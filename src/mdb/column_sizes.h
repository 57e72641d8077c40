// How many bytes a fixed-length column's value takes in a row, shared by the reader, the writer
// and the tools that lay rows out.
#pragma once

#include <cstddef>

#include "mdb/value.h"

namespace mdb {

// Bytes in the row's fixed area for a value of this type; 0 for the variable-length types and for
// Boolean, whose value lives in the row's null mask.
inline size_t fixedValueSize(ColumnType type) {
  switch (type) {
    case ColumnType::Byte: return 1;
    case ColumnType::Integer: return 2;
    case ColumnType::Long:
    case ColumnType::Single: return 4;
    case ColumnType::Currency:
    case ColumnType::Double:
    case ColumnType::DateTime: return 8;
    case ColumnType::Guid: return 16;
    case ColumnType::Numeric: return 17;
    default: return 0;
  }
}

}  // namespace mdb
