// How many bytes a fixed-length column's value takes in a row, shared by the reader, the writer
// and the tools that lay rows out.
#pragma once

#include <cstddef>

#include "mdb/value.h"

namespace mdb {

// Bytes in the row's fixed area for a value of this type; 0 for the variable-length types and for
// Boolean, whose value lives in the row's null mask.
inline size_t fixedValueSize(ColumnType type) { return factsOf(type).rowBytes; }

}  // namespace mdb
