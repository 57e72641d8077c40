// A row pointer as the format stores it in 4 bytes (usage maps, long values, the maps of a table
// definition): row number in byte 0, page number in bytes 1..3. One type for reader and writer.
#pragma once

#include <cstdint>

namespace mdb::internal {

struct RowPointer {
  uint32_t page = 0;
  uint8_t row = 0;
  static RowPointer fromStored(uint32_t v) { return RowPointer{v >> 8, static_cast<uint8_t>(v & 0xFF)}; }
  uint32_t stored() const { return (page << 8) | row; }
  bool isNull() const { return page == 0 && row == 0; }
  bool operator==(const RowPointer&) const = default;
};

}  // namespace mdb::internal
