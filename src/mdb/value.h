// A column value as the engine hands it to callers and takes it from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mdb/column_type.h"

namespace mdb {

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

inline bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

}  // namespace mdb
