// The writer's short names for the one format description and the byte helpers it shares with
// the reader, so writer code says JetFormat and put16 as the reader does.
#pragma once

#include "mdb/internal/jet_format.h"
#include "mdb/internal/little_endian.h"
#include "mdb/internal/row_pointer.h"

namespace mdb::write {

using internal::get16;
using internal::get32;
using internal::JetFormat;
using internal::put16;
using internal::put32;
using internal::RowPointer;

}  // namespace mdb::write
