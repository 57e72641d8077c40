// Row slots on a data page (also long-value pages, usage-map holders and page 1): the offset
// table, free-space field and row extents. Row numbers are never changed: indexes and other
// rows point at them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "mdb/status.h"
#include "mdb/write/format.h"

namespace mdb::write {

constexpr uint16_t kRowDeleted = 0x8000;
constexpr uint16_t kRowOverflow = 0x4000;
constexpr uint16_t kRowOffsetMask = 0x1FFF;
constexpr uint32_t kLongValueOwner = 0x4C41564C;  // "LVAL"

class DataPage {
 public:
  DataPage(std::vector<uint8_t>& bytes, const JetFormat& layout) : p_(bytes), L_(layout) {}

  // A fresh page owned by the table whose definition is at ownerPage (or kLongValueOwner).
  static void initialise(std::vector<uint8_t>& bytes, const JetFormat& layout, uint32_t owner);

  uint16_t rowCount() const { return get16(&p_[L_.dataPageRowCountOffset]); }
  uint16_t freeSpace() const { return get16(&p_[2]); }
  uint32_t owner() const { return get32(&p_[4]); }
  uint16_t entry(uint16_t row) const { return get16(&p_[L_.dataPageRowTableOffset + 2u * row]); }
  void setFlags(uint16_t row, uint16_t flags);

  // [start, end) of a row's bytes, checked against the page; error on a broken offset table.
  Result<std::pair<uint32_t, uint32_t>> extent(uint16_t row) const;
  // Bytes between the offset table and the lowest row: how far an existing row can grow.
  uint32_t roomToGrow() const;
  // Whether a new row of this length fits (offset entry included) and the slot limit allows it.
  bool fits(size_t length) const;
  // Appends a row; returns its row number. Caller checked fits().
  uint16_t append(std::span<const uint8_t> row);
  // Replaces a row's bytes and moves the rows stored below it so each keeps its number. Used
  // for usage-map rows that must grow; never for table rows, whose extents Access expects stable.
  Status resizeRow(uint16_t row, std::span<const uint8_t> bytes);
  // Recomputes the free-space field from the offset table.
  void updateFreeSpace();

  std::vector<uint8_t>& bytes() { return p_; }

 private:
  uint32_t lowestStart() const;
  std::vector<uint8_t>& p_;
  const JetFormat& L_;
};

}  // namespace mdb::write
