/*
 * Parses, checks and edits pages whose rows fill from the end downwards while a table of two-byte
 * offsets grows up towards them. A row's end is not stored: it is the start of the slot before it,
 * so moving one start also changes the next slot's extent. Readers go through parse and then ask
 * for slots; writers build the object over a byte buffer and call fits before append. Both append
 * and resizeRow write straight into that buffer and finish by recomputing the free-space field
 * from the offsets.
 */
#include "mdb/internal/data_page.h"

#include <algorithm>
#include <cstring>

namespace mdb::internal {

Result<DataPage> DataPage::parse(const PageChannel& channel, uint32_t pageNumber, std::span<const uint8_t> page,
                                 std::string_view where) {
  const JetFormat& f = channel.format();
  ByteView v(page);
  auto here = [&] { return std::string(where) + ", page " + std::to_string(pageNumber); };
  // The size is checked first because the header reads after it are unchecked.
  if (v.size() != f.pageSize) return channel.corrupt(here(), "short page");
  if (v.u8Unchecked(0) != kPageData)
    return channel.corrupt(here(), "expected a data page, found page type " + std::to_string(v.u8Unchecked(0)));
  DataPage p;
  p.format_ = &f;
  p.channel_ = &channel;
  p.page_ = v;
  p.number_ = pageNumber;
  p.freeSpace_ = v.u16Unchecked(f.dataPageFreeSpaceOffset);
  p.owner_ = v.u32Unchecked(f.dataPageOwnerOffset);
  p.rowCount_ = v.u16Unchecked(f.dataPageRowCountOffset);
  // rowTableEnd() uses format_ and rowCount_, so both must be set by now. Passing this check is
  // what lets entry() read a slot below rowCount_ without a bounds check.
  if (p.rowTableEnd() > f.pageSize)
    return channel.corrupt(here(), "row count " + std::to_string(p.rowCount_) + " does not fit the page");
  p.where_ = where;
  return p;
}

// The object keeps raw pointers into the vector, which must not be resized or destroyed while the
// object is in use.
DataPage::DataPage(std::vector<uint8_t>& bytes, const JetFormat& format)
    : DataPage(ByteView(bytes.data(), bytes.size()), bytes.data(), format) {}

const DataPage DataPage::view(const std::vector<uint8_t>& bytes, const JetFormat& format) {
  return DataPage(ByteView(bytes.data(), bytes.size()), nullptr, format);
}

DataPage::DataPage(ByteView bytes, uint8_t* editable, const JetFormat& format)
    : format_(&format), page_(bytes), editable_(editable) {
  freeSpace_ = page_.u16Unchecked(format.dataPageFreeSpaceOffset);
  owner_ = page_.u32Unchecked(format.dataPageOwnerOffset);
  // An entry takes two bytes, so the cap is half the space from the table's start: a 4096-byte
  // page with its table at byte 14 could hold 2041. Without the cap a damaged count would send
  // entry() past the page.
  rowCount_ = std::min<uint16_t>(page_.u16Unchecked(format.dataPageRowCountOffset),
                                 static_cast<uint16_t>((format.pageSize - format.dataPageRowTableOffset) / 2));
}

void DataPage::initialise(std::vector<uint8_t>& bytes, const JetFormat& format, uint32_t owner) {
  // Zeroing also sets the row count to 0. The vector must already have the page's size, since fill
  // does not change it.
  std::fill(bytes.begin(), bytes.end(), 0);
  bytes[0] = kPageData;
  bytes[1] = 0x01;  // Access sets it on every data page
  put16(&bytes[format.dataPageFreeSpaceOffset], static_cast<uint16_t>(format.emptyPageFree()));
  put32(&bytes[format.dataPageOwnerOffset], owner);
}

Status DataPage::corrupt(const std::string& what) const {
  if (channel_) return channel_->corrupt(here(), what);
  return Status::error(ErrorCode::Corrupt, what);
}

Result<RowSlot> DataPage::slot(uint16_t index) const {
  if (index >= rowCount_)
    return corrupt("row " + std::to_string(index) + " is past the page's " + std::to_string(rowCount_) + " rows");
  uint16_t raw = entry(index);
  size_t start, end;
  // soundExtent sets start and end even when it returns false, so the tests and the message below
  // can use them.
  bool sound = soundExtent(index, raw, start, end);
  RowSlot s;
  s.deleted = raw & kRowDeletedFlag;
  s.overflow = raw & kRowOverflowFlag;
  s.start = static_cast<uint16_t>(start);
  s.end = static_cast<uint16_t>(end);
  // An empty row may sit anywhere; it has no bytes to cross the offset table with.
  if (!sound && !(start == end && end <= format_->pageSize)) {
    if (s.deleted) {
      // A deleted row's bytes are never read; a squeezed-out one may point anywhere harmless.
      s.start = s.end = 0;
      s.bytes = ByteView();
      return s;
    }
    return corrupt("row " + std::to_string(index) + " extent [" + std::to_string(s.start) + ", " +
                   std::to_string(s.end) + ") lies outside the page's row area");
  }
  s.bytes = *page_.slice(s.start, s.end - s.start);
  return s;
}

Result<std::pair<uint32_t, uint32_t>> DataPage::extent(uint16_t row) const {
  if (row >= rowCount_) return corrupt("row " + std::to_string(row) + " is not on the page");
  size_t start, end;
  // Stricter than slot(): an empty row whose offset falls inside the offset table is accepted
  // there but refused here.
  if (!soundExtent(row, entry(row), start, end)) return corrupt("row " + std::to_string(row) + " has a broken extent");
  return std::make_pair(static_cast<uint32_t>(start), static_cast<uint32_t>(end));
}

void DataPage::setFlags(uint16_t row, uint16_t flags) {
  uint8_t* e = edit(format_->dataPageRowTableOffset + size_t{row} * 2);
  // OR can set flags but not clear them, and it keeps the row's start as long as the caller passes
  // flag bits only.
  put16(e, static_cast<uint16_t>(get16(e) | flags));
}

uint32_t DataPage::lowestStart() const {
  uint32_t low = format_->pageSize;
  // Deleted rows count too, so their bytes are not offered for reuse. With no rows the result is
  // the page size.
  for (uint16_t i = 0; i < rowCount_; ++i) low = std::min<uint32_t>(low, entry(i) & kRowOffsetMask);
  return low;
}

uint32_t DataPage::roomToGrow() const {
  uint32_t used = static_cast<uint32_t>(rowTableEnd());
  uint32_t low = lowestStart();
  return low > used ? low - used : 0;
}

bool DataPage::fits(size_t length) const {
  if (rowCount_ >= format_->maxRowsPerPage) return false;
  uint32_t used = static_cast<uint32_t>(rowTableEnd());
  uint32_t low = lowestStart();
  if (low < used) return false;
  // The 2 is the new row's offset entry: with 100 bytes between table and rows, a 98-byte row fits
  // and a 99-byte row does not.
  return length + 2 <= low - used;
}

uint16_t DataPage::append(std::span<const uint8_t> row) {
  uint16_t n = rowCount_;
  // Rows are packed downwards: the new row ends where the previous slot's row starts.
  uint32_t end = n == 0 ? format_->pageSize : (entry(static_cast<uint16_t>(n - 1)) & kRowOffsetMask);
  end = std::min(end, lowestStart());
  uint32_t start = end - static_cast<uint32_t>(row.size());
  if (!row.empty()) std::memcpy(edit(start), row.data(), row.size());
  put16(edit(format_->dataPageRowTableOffset + size_t{n} * 2), static_cast<uint16_t>(start));
  rowCount_ = static_cast<uint16_t>(n + 1);
  put16(edit(format_->dataPageRowCountOffset), rowCount_);
  // Must come after the new entry and the new count are in place, as both enter the calculation.
  updateFreeSpace();
  return n;
}

Status DataPage::resizeRow(uint16_t row, std::span<const uint8_t> bytes) {
  auto ext = extent(row);
  if (!ext) return ext.status();
  auto [start, end] = *ext;
  int32_t delta = static_cast<int32_t>(bytes.size()) - static_cast<int32_t>(end - start);
  uint32_t low = lowestStart();
  uint32_t used = static_cast<uint32_t>(rowTableEnd());
  if (delta > 0 && static_cast<uint32_t>(delta) > low - used)
    return Status::error(ErrorCode::Refused, "the row does not fit on its page");
  // Everything stored below this row moves by -delta.
  std::vector<uint8_t> below(page_.data() + low, page_.data() + start);
  // Row ends stay fixed, so growth moves starts down. A row at [4000, 4040) given 50 bytes has
  // delta 10 and now starts at 3990; a lowest start of 3900 becomes 3890.
  uint32_t newStart = static_cast<uint32_t>(static_cast<int32_t>(start) - delta);
  uint32_t newLow = static_cast<uint32_t>(static_cast<int32_t>(low) - delta);
  std::memcpy(edit(newLow), below.data(), below.size());
  std::memcpy(edit(newStart), bytes.data(), bytes.size());
  // Only shrinking leaves stale bytes, between the old and new lowest starts; growth overwrites
  // the whole range.
  if (delta < 0) std::fill(edit(low), edit(newLow), 0);
  for (uint16_t i = row; i < rowCount_; ++i) {  // rows are stored in slot order, so later slots lie below
    uint16_t e = entry(i);
    uint32_t moved = static_cast<uint32_t>(static_cast<int32_t>(e & kRowOffsetMask) - delta);
    // The flag bits are carried over, so a deleted or overflow row stays marked after the move.
    put16(edit(format_->dataPageRowTableOffset + size_t{i} * 2), static_cast<uint16_t>((e & ~kRowOffsetMask) | moved));
  }
  updateFreeSpace();
  return Status::ok();
}

void DataPage::updateFreeSpace() {
  freeSpace_ = static_cast<uint16_t>(roomToGrow());
  put16(edit(format_->dataPageFreeSpaceOffset), freeSpace_);
}

}  // namespace mdb::internal
