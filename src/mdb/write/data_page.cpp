/*
 * Manages the row slots of one page. A table of two-byte entries grows upwards while the row bytes
 * are packed downwards from the page end. An entry holds the row's start in its low 13 bits and
 * flags above them; a row ends where the previous slot's row starts, so slot order and storage
 * order must agree. Edits go straight into the caller's bytes, and append and resizeRow finish by
 * refreshing the free-space field.
 */
#include "mdb/write/data_page.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace mdb::write {

void DataPage::initialise(std::vector<uint8_t>& bytes, const JetFormat& layout, uint32_t owner) {
  std::fill(bytes.begin(), bytes.end(), 0);
  bytes[0] = 0x01;
  bytes[1] = 0x01;
  put16(&bytes[2], static_cast<uint16_t>(layout.emptyPageFree()));
  put32(&bytes[4], owner);
}

// Flags are only added, never cleared, and the row's offset in the same entry is kept.
void DataPage::setFlags(uint16_t row, uint16_t flags) {
  uint8_t* e = &p_[L_.dataPageRowTableOffset + 2u * row];
  put16(e, static_cast<uint16_t>(get16(e) | flags));
}

// Row 0 ends at the page end. On a 4096-byte page with entries 4000 and 3900, row 1 is [3900,
// 4000).
Result<std::pair<uint32_t, uint32_t>> DataPage::extent(uint16_t row) const {
  uint16_t count = rowCount();
  if (row >= count || L_.dataPageRowTableOffset + 2u * count > L_.pageSize)
    return Status::error(ErrorCode::Corrupt, "row " + std::to_string(row) + " is not on the page");
  uint32_t start = entry(row) & kRowOffsetMask;
  uint32_t end = row == 0 ? L_.pageSize : (entry(static_cast<uint16_t>(row - 1)) & kRowOffsetMask);
  // An empty row, with start equal to end, passes; a row reaching into the offset table does not.
  if (start > end || end > L_.pageSize || start < L_.dataPageRowTableOffset + 2u * count)
    return Status::error(ErrorCode::Corrupt, "row " + std::to_string(row) + " has a broken extent");
  return std::make_pair(start, end);
}

// Returns the page size when there are no rows, which makes the whole area above the offset table
// count as free.
uint32_t DataPage::lowestStart() const {
  uint32_t low = L_.pageSize;
  for (uint16_t i = 0; i < rowCount(); ++i) low = std::min<uint32_t>(low, entry(i) & kRowOffsetMask);
  return low;
}

uint32_t DataPage::roomToGrow() const {
  uint32_t used = L_.dataPageRowTableOffset + 2u * rowCount();
  uint32_t low = lowestStart();
  return low > used ? low - used : 0;
}

bool DataPage::fits(size_t length) const {
  if (rowCount() >= L_.maxRowsPerPage) return false;
  uint32_t used = L_.dataPageRowTableOffset + 2u * rowCount();
  uint32_t low = lowestStart();
  if (low < used) return false;
  // The extra 2 bytes are the new slot's entry: a gap of 100 takes a row of at most 98.
  return length + 2 <= low - used;
}

uint16_t DataPage::append(std::span<const uint8_t> row) {
  uint16_t n = rowCount();
  // Rows are packed downwards: the new row ends where the previous slot's row starts.
  uint32_t end = n == 0 ? L_.pageSize : (entry(static_cast<uint16_t>(n - 1)) & kRowOffsetMask);
  end = std::min(end, lowestStart());
  uint32_t start = end - static_cast<uint32_t>(row.size());
  if (!row.empty()) std::memcpy(&p_[start], row.data(), row.size());
  put16(&p_[L_.dataPageRowTableOffset + 2u * n], static_cast<uint16_t>(start));
  put16(&p_[L_.dataPageRowCountOffset], static_cast<uint16_t>(n + 1));
  updateFreeSpace();
  return n;
}

Status DataPage::resizeRow(uint16_t row, std::span<const uint8_t> bytes) {
  auto ext = extent(row);
  if (!ext) return ext.status();
  auto [start, end] = *ext;
  int32_t delta = static_cast<int32_t>(bytes.size()) - static_cast<int32_t>(end - start);
  uint32_t low = lowestStart();
  uint32_t used = L_.dataPageRowTableOffset + 2u * rowCount();
  if (delta > 0 && static_cast<uint32_t>(delta) > low - used)
    return Status::error(ErrorCode::Refused, "the row does not fit on its page");
  // Everything stored below this row moves by -delta.
  std::vector<uint8_t> below(p_.begin() + low, p_.begin() + start);
  // If rows 0 and 1 start at 4000 and 3900 and row 0 grows by 10 bytes, delta is 10 and they now
  // start at 3990 and 3890.
  uint32_t newStart = static_cast<uint32_t>(static_cast<int32_t>(start) - delta);
  uint32_t newLow = static_cast<uint32_t>(static_cast<int32_t>(low) - delta);
  // The old and new places can overlap, so the lower rows are written from the saved copy.
  std::memcpy(&p_[newLow], below.data(), below.size());
  std::memcpy(&p_[newStart], bytes.data(), bytes.size());
  // After a shrink the lowest rows have moved up, and the bytes they left are cleared.
  if (delta < 0) std::fill(p_.begin() + low, p_.begin() + newLow, 0);
  for (uint16_t i = 0; i < rowCount(); ++i) {
    uint16_t e = entry(i);
    uint32_t off = e & kRowOffsetMask;
    if (i >= row) {  // rows are stored in slot order, so later slots lie below
      uint32_t moved = static_cast<uint32_t>(static_cast<int32_t>(off) - delta);
      put16(&p_[L_.dataPageRowTableOffset + 2u * i], static_cast<uint16_t>((e & ~kRowOffsetMask) | moved));
    }
  }
  updateFreeSpace();
  return Status::ok();
}

void DataPage::updateFreeSpace() {
  uint32_t used = L_.dataPageRowTableOffset + 2u * rowCount();
  uint32_t low = lowestStart();
  put16(&p_[2], static_cast<uint16_t>(low > used ? low - used : 0));
}

}  // namespace mdb::write
