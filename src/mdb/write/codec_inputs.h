// The writer's table definition as the shared row and value codecs take it. The codecs ask only
// for what the bytes depend on, so these few lines are all that ties them to TableLayout.
#pragma once

#include <vector>

#include "mdb/internal/row_codec.h"
#include "mdb/internal/value_codec.h"
#include "mdb/write/format.h"
#include "mdb/write/table_layout.h"

namespace mdb::write {

using internal::describeValue;
using internal::RawField;
using internal::RawRow;
using internal::sameValue;
using internal::ValueCodec;

inline internal::ValueColumn valueColumnOf(const ColumnLayout& c) {
  return internal::ValueColumn{
      c.name, static_cast<ColumnType>(c.type), c.length, c.isFixed(), (c.extraFlags & 0x01) != 0, c.precision, c.scale};
}

inline internal::RowColumn rowColumnOf(const ColumnLayout& c) {
  return internal::RowColumn{c.number, c.varIndex, c.fixedOffset, c.length, c.isFixed(), c.isBoolean()};
}

inline internal::RowShape rowShapeOf(const JetFormat& layout, const TableLayout& table) {
  return internal::RowShape{layout.isJet4(), static_cast<uint32_t>(layout.maxRowSize), table.maxColumns,
                            table.varColumns, table.fixedAreaSize()};
}

inline std::vector<internal::RowColumn> rowColumnsOf(const TableLayout& table) {
  std::vector<internal::RowColumn> out;
  out.reserve(table.columns.size());
  for (const auto& c : table.columns) out.push_back(rowColumnOf(c));
  return out;
}

// A column's value to and from its stored bytes (for Memo/OLE, its content bytes).
inline Result<std::vector<uint8_t>> encodeValue(const ValueCodec& codec, const ColumnLayout& c, const Value& v) {
  return codec.encode(valueColumnOf(c), v);
}
inline Result<Value> decodeValue(const ValueCodec& codec, const ColumnLayout& c, std::span<const uint8_t> bytes) {
  Value v;
  MDB_TRY(codec.decode(valueColumnOf(c), internal::ByteView(bytes.data(), bytes.size()), v));
  return v;
}

// A table's rows to and from their fields, indexed like table.columns.
inline Result<std::vector<uint8_t>> encodeRow(const JetFormat& layout, const TableLayout& table, const RawRow& row,
                                              size_t padTo = 0) {
  return internal::RowCodec::encode(rowShapeOf(layout, table), rowColumnsOf(table), row, padTo);
}
inline Result<RawRow> decodeRow(const JetFormat& layout, const TableLayout& table, std::span<const uint8_t> row) {
  return internal::RowCodec::decode(rowShapeOf(layout, table), rowColumnsOf(table), row);
}

}  // namespace mdb::write
