// A column value as the engine hands it to callers and takes it from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

// Currency is a signed 64-bit count of 1/10000 units, exactly as stored.
struct Currency {
  int64_t scaled = 0;
  bool operator==(const Currency&) const = default;
};

// Date/Time as stored: days since 1899-12-30, time of day as the fraction's magnitude.
struct DateTime {
  double days = 0;
  bool operator==(const DateTime&) const = default;
};

// Numeric (decimal) as stored: sign, 128-bit magnitude, scale from the column.
struct Numeric {
  bool negative = false;
  unsigned __int128 magnitude = 0;
  uint8_t precision = 18;
  uint8_t scale = 0;
  bool operator==(const Numeric&) const = default;
};

struct Guid {
  std::array<uint8_t, 16> bytes{};  // stored order
  bool operator==(const Guid&) const = default;
};

using Bytes = std::vector<uint8_t>;

// Null is std::monostate. Text and Memo are UTF-8; Binary and OLE are raw bytes.
using Value = std::variant<std::monostate, bool, uint8_t, int16_t, int32_t, Currency, float, double, DateTime,
                           std::string, Bytes, Guid, Numeric>;

// The name of a column type as messages and the schema listing show it.
inline std::string_view columnTypeName(ColumnType type) {
  switch (type) {
    case ColumnType::Boolean: return "Boolean";
    case ColumnType::Byte: return "Byte";
    case ColumnType::Integer: return "Integer";
    case ColumnType::Long: return "Long";
    case ColumnType::Currency: return "Currency";
    case ColumnType::Single: return "Single";
    case ColumnType::Double: return "Double";
    case ColumnType::DateTime: return "DateTime";
    case ColumnType::Binary: return "Binary";
    case ColumnType::Text: return "Text";
    case ColumnType::Ole: return "OLE";
    case ColumnType::Memo: return "Memo";
    case ColumnType::Guid: return "GUID";
    case ColumnType::Numeric: return "Numeric";
    case ColumnType::Unknown11: return "Unknown(0x11)";
  }
  return "Unknown";
}

inline bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

}  // namespace mdb
