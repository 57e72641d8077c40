// A data page (type 0x01): the row offset table and each row's extent. Long-value pages and
// usage-map holder pages are data pages too.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "mdb/internal/byte_view.h"
#include "mdb/internal/page_channel.h"

namespace mdb::internal {

struct RowSlot {
  uint16_t start = 0;  // offset of the row's first byte in the page
  uint16_t end = 0;    // one past its last byte
  bool deleted = false;
  bool overflow = false;  // the row is a 4-byte pointer to where the row really is
  ByteView bytes;         // [start, end)
};

class DataPage {
 public:
  // Checks the page type and that the offset table fits the page. `where` names the page's owner
  // (a table, a usage map) for messages.
  // `where` must outlive the DataPage; messages are only built when something is wrong.
  static Result<DataPage> parse(const PageChannel& channel, uint32_t pageNumber, std::span<const uint8_t> page,
                                std::string_view where);

  uint32_t number() const { return number_; }
  uint16_t rowCount() const { return rowCount_; }
  uint32_t owner() const { return owner_; }
  uint16_t freeSpace() const { return freeSpace_; }

  // The slot's extent; a start or end outside the page, or crossing the offset table, is Corrupt.
  Result<RowSlot> slot(uint16_t index) const;

  // The scan's fast path: true with the bytes when the slot is a plain live row whose extent is
  // sound; false for anything else (deleted, overflow, damaged), which slot() then explains.
  bool plainRow(uint16_t index, ByteView& out) const {
    const JetFormat& f = channel_->format();
    uint16_t raw = page_.u16Unchecked(f.dataPageRowTableOffset + size_t{index} * 2);
    if (raw & (kRowDeletedFlag | kRowOverflowFlag)) return false;
    size_t end = index == 0 ? f.pageSize
                            : page_.u16Unchecked(f.dataPageRowTableOffset + (size_t{index} - 1) * 2) & kRowOffsetMask;
    size_t start = raw & kRowOffsetMask;
    if (start > end || end > f.pageSize || start < f.dataPageRowTableOffset + size_t{rowCount_} * 2) return false;
    out = ByteView(page_.data() + start, end - start);
    return true;
  }

 private:
  const PageChannel* channel_ = nullptr;
  ByteView page_;
  uint32_t number_ = 0;
  uint16_t rowCount_ = 0;
  uint32_t owner_ = 0;
  uint16_t freeSpace_ = 0;
  std::string_view where_;

  std::string here() const { return std::string(where_) + ", page " + std::to_string(number_); }
};

}  // namespace mdb::internal
