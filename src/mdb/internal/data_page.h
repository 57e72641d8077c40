// A data page (type 0x01): the row offset table and each row's extent. Long-value pages and
// usage-map holder pages are data pages too.
#pragma once

#include <cstdint>
#include <span>
#include <string>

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
  static Result<DataPage> parse(const PageChannel& channel, uint32_t pageNumber, std::span<const uint8_t> page,
                                const std::string& where);

  uint32_t number() const { return number_; }
  uint16_t rowCount() const { return rowCount_; }
  uint32_t owner() const { return owner_; }
  uint16_t freeSpace() const { return freeSpace_; }

  // The slot's extent; a start or end outside the page, or crossing the offset table, is Corrupt.
  Result<RowSlot> slot(uint16_t index) const;

 private:
  const PageChannel* channel_ = nullptr;
  ByteView page_;
  uint32_t number_ = 0;
  uint16_t rowCount_ = 0;
  uint32_t owner_ = 0;
  uint16_t freeSpace_ = 0;
  std::string where_;
};

}  // namespace mdb::internal
