// The writer's short names for the one format description, the byte helpers, the table
// definition and the codecs it shares with the reader, so writer code says JetFormat, put16 and
// TableDefinition as the reader does.
#pragma once

#include "mdb/internal/jet_format.h"
#include "mdb/internal/little_endian.h"
#include "mdb/internal/row_codec.h"
#include "mdb/internal/row_pointer.h"
#include "mdb/internal/table_definition.h"
#include "mdb/internal/value_codec.h"

namespace mdb::write {

using internal::get16;
using internal::get32;
using internal::JetFormat;
using internal::put16;
using internal::put32;
using internal::RowPointer;

using internal::ColumnLayout;
using internal::describeValue;
using internal::LongValueColumnMaps;
using internal::RawField;
using internal::RawRow;
using internal::RowCodec;
using internal::sameValue;
using internal::TableDefinition;
using internal::ValueCodec;

}  // namespace mdb::write
