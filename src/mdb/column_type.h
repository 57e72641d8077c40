// The column types a table definition can name, and what each one is, in one table: the reader,
// the filter, the index key encoder and the table creator all ask here instead of keeping their
// own switch over the type codes (a new type, or a fact about one, changes one row).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace mdb {

// Column type codes as stored in a table definition's column descriptor.
enum class ColumnType : uint8_t {
  Boolean = 0x01,
  Byte = 0x02,
  Integer = 0x03,
  Long = 0x04,
  Currency = 0x05,
  Single = 0x06,
  Double = 0x07,
  DateTime = 0x08,
  Binary = 0x09,
  Text = 0x0A,
  Ole = 0x0B,
  Memo = 0x0C,
  Guid = 0x0F,
  Numeric = 0x10,
  // Seen only in the system table MSysAccessObjects of Jet 4 files: variable-length bytes with no
  // documented meaning. Read as raw bytes.
  Unknown11 = 0x11,
};

struct ColumnTypeFacts {
  ColumnType type;
  std::string_view name;     // as messages and the schema listing show it
  uint8_t rowBytes;          // bytes in the row's fixed area; 0 when variable-length, and for
                             // Boolean, whose value lives in the row's null mask
  uint8_t definedLength;     // the length a table definition records for a fixed column (Boolean: 1)
  bool number;               // a filter compares it as a number (Boolean as Jet's -1/0)
  bool keyable;              // an index key can hold it (text also needs a known collation)
  bool writable;             // the writer creates columns of it and writes rows that hold it
};

inline constexpr std::array<ColumnTypeFacts, 15> kColumnTypes = {{
    // type                 name             row def  number keyable writable
    {ColumnType::Boolean, "Boolean", 0, 1, true, true, true},
    {ColumnType::Byte, "Byte", 1, 1, true, true, true},
    {ColumnType::Integer, "Integer", 2, 2, true, true, true},
    {ColumnType::Long, "Long", 4, 4, true, true, true},
    {ColumnType::Currency, "Currency", 8, 8, true, true, true},
    {ColumnType::Single, "Single", 4, 4, true, true, true},
    {ColumnType::Double, "Double", 8, 8, true, true, true},
    {ColumnType::DateTime, "DateTime", 8, 8, true, true, true},
    {ColumnType::Binary, "Binary", 0, 0, false, true, true},
    {ColumnType::Text, "Text", 0, 0, false, true, true},
    {ColumnType::Ole, "OLE", 0, 0, false, false, true},
    {ColumnType::Memo, "Memo", 0, 0, false, true, true},
    {ColumnType::Guid, "GUID", 16, 16, false, true, true},
    {ColumnType::Numeric, "Numeric", 17, 17, true, true, true},
    {ColumnType::Unknown11, "Unknown(0x11)", 0, 0, false, false, false},
}};

// The facts of a stored type code; nullopt for a code no table of ours knows.
constexpr std::optional<ColumnTypeFacts> columnTypeOfCode(uint8_t code) {
  for (const ColumnTypeFacts& f : kColumnTypes)
    if (static_cast<uint8_t>(f.type) == code) return f;
  return std::nullopt;
}

constexpr const ColumnTypeFacts& factsOf(ColumnType type) {
  for (const ColumnTypeFacts& f : kColumnTypes)
    if (f.type == type) return f;
  // Reached only for a value cast from a code the table lacks (the reader never makes one): it
  // reads as the undocumented type, bytes nothing keys, compares or creates.
  return kColumnTypes.back();
}

inline std::string_view columnTypeName(ColumnType type) {
  return columnTypeOfCode(static_cast<uint8_t>(type)) ? factsOf(type).name : "Unknown";
}

static_assert(factsOf(ColumnType::Numeric).rowBytes == 17 && kColumnTypes.back().type == ColumnType::Unknown11);

}  // namespace mdb
