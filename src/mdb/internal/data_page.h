// A data page (type 0x01): the row offset table and each row's extent. Long-value pages and
// usage-map holder pages (page 1 among them) are data pages too.
//
// One type reads and edits the page. The reader parses a page it holds and asks for slots; the
// writer builds it over a page it is changing and appends, flags and resizes rows. Row numbers
// are never changed by an edit: indexes and other rows point at them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  // Reading. Checks the page type and that the offset table fits the page. `where` names the
  // page's owner (a table, a usage map) for messages.
  // `where` must outlive the DataPage; messages are only built when something is wrong.
  static Result<DataPage> parse(const PageChannel& channel, uint32_t pageNumber, std::span<const uint8_t> page,
                                std::string_view where);

  // Editing: over a whole page the writer is changing. Edits go through this object, which keeps
  // the header fields it read; a row count the page cannot hold is taken as the most it can.
  DataPage(std::vector<uint8_t>& bytes, const JetFormat& format);
  // The same header fields and rows, for a page the writer only looks at; const, so nothing
  // can edit through it.
  static const DataPage view(const std::vector<uint8_t>& bytes, const JetFormat& format);
  // A fresh page owned by the table whose definition is at `owner` (or kLongValuePageMarker).
  static void initialise(std::vector<uint8_t>& bytes, const JetFormat& format, uint32_t owner);

  uint32_t number() const { return number_; }
  uint16_t rowCount() const { return rowCount_; }
  uint32_t owner() const { return owner_; }
  uint16_t freeSpace() const { return freeSpace_; }
  // A row's raw offset-table entry: its start and the deleted/overflow flags.
  uint16_t entry(uint16_t row) const { return page_.u16Unchecked(format_->dataPageRowTableOffset + size_t{row} * 2); }

  // The slot's extent; a start or end outside the page, or crossing the offset table, is Corrupt.
  Result<RowSlot> slot(uint16_t index) const;

  // The scan's fast path: true with the bytes when the slot is a plain live row whose extent is
  // sound; false for anything else (deleted, overflow, damaged), which slot() then explains.
  bool plainRow(uint16_t index, ByteView& out) const {
    uint16_t raw = entry(index);
    if (raw & (kRowDeletedFlag | kRowOverflowFlag)) return false;
    size_t start, end;
    if (!soundExtent(index, raw, start, end)) return false;
    out = ByteView(page_.data() + start, end - start);
    return true;
  }

  // [start, end) of a row's bytes, deleted or not, checked against the page as plainRow checks it.
  Result<std::pair<uint32_t, uint32_t>> extent(uint16_t row) const;

  void setFlags(uint16_t row, uint16_t flags);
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

 private:
  DataPage() = default;
  DataPage(ByteView bytes, uint8_t* editable, const JetFormat& format);

  size_t rowTableEnd() const { return format_->dataPageRowTableOffset + size_t{rowCount_} * 2; }
  // A row ends where the row of the slot before it starts (rows are packed downwards in slot
  // order); the first row ends at the page end. On 4 KiB pages the offset uses bit 12 too, which
  // kRowOffsetMask covers.
  bool soundExtent(uint16_t index, uint16_t raw, size_t& start, size_t& end) const {
    end = index == 0 ? format_->pageSize : entry(static_cast<uint16_t>(index - 1)) & kRowOffsetMask;
    start = raw & kRowOffsetMask;
    return start <= end && end <= format_->pageSize && start >= rowTableEnd();
  }
  uint32_t lowestStart() const;
  uint8_t* edit(size_t offset) { return editable_ + offset; }

  const JetFormat* format_ = nullptr;
  const PageChannel* channel_ = nullptr;  // a parsed page's messages name the file through it
  ByteView page_;
  uint8_t* editable_ = nullptr;  // the same bytes, when the page is being edited
  uint32_t number_ = 0;
  uint16_t rowCount_ = 0;
  uint32_t owner_ = 0;
  uint16_t freeSpace_ = 0;
  std::string_view where_;

  std::string here() const { return std::string(where_) + ", page " + std::to_string(number_); }
  Status corrupt(const std::string& what) const;
};

}  // namespace mdb::internal
