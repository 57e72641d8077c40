#include "mdb/internal/data_page.h"

namespace mdb::internal {

Result<DataPage> DataPage::parse(const PageChannel& channel, uint32_t pageNumber, std::span<const uint8_t> page,
                                 std::string_view where) {
  const JetFormat& f = channel.format();
  ByteView v(page);
  auto here = [&] { return std::string(where) + ", page " + std::to_string(pageNumber); };
  if (v.size() != f.pageSize) return channel.corrupt(here(), "short page");
  if (v.u8Unchecked(0) != kPageData)
    return channel.corrupt(here(), "expected a data page, found page type " + std::to_string(v.u8Unchecked(0)));
  DataPage p;
  p.channel_ = &channel;
  p.page_ = v;
  p.number_ = pageNumber;
  p.freeSpace_ = v.u16Unchecked(f.dataPageFreeSpaceOffset);
  p.owner_ = v.u32Unchecked(f.dataPageOwnerOffset);
  p.rowCount_ = v.u16Unchecked(f.dataPageRowCountOffset);
  if (f.dataPageRowTableOffset + size_t{p.rowCount_} * 2 > f.pageSize)
    return channel.corrupt(here(), "row count " + std::to_string(p.rowCount_) + " does not fit the page");
  p.where_ = where;
  return p;
}

Result<RowSlot> DataPage::slot(uint16_t index) const {
  const JetFormat& f = channel_->format();
  if (index >= rowCount_)
    return channel_->corrupt(
        here(), "row " + std::to_string(index) + " is past the page's " + std::to_string(rowCount_) + " rows");
  uint16_t raw = page_.u16Unchecked(f.dataPageRowTableOffset + size_t{index} * 2);
  uint16_t prev = index == 0 ? static_cast<uint16_t>(f.pageSize)
                             : page_.u16Unchecked(f.dataPageRowTableOffset + (size_t{index} - 1) * 2);
  RowSlot s;
  s.deleted = raw & kRowDeletedFlag;
  s.overflow = raw & kRowOverflowFlag;
  s.start = raw & kRowOffsetMask;
  // On 4 KiB pages the offset uses bit 12 too; 0x1FFF covers it. The first row ends at the page end.
  s.end = index == 0 ? static_cast<uint16_t>(f.pageSize) : static_cast<uint16_t>(prev & kRowOffsetMask);
  size_t tableEnd = f.dataPageRowTableOffset + size_t{rowCount_} * 2;
  if (s.start > f.pageSize || s.end > f.pageSize || s.start > s.end || (s.start < tableEnd && s.start != s.end)) {
    if (s.deleted) {
      // A deleted row's bytes are never read; a squeezed-out one may point anywhere harmless.
      s.start = s.end = 0;
      s.bytes = ByteView();
      return s;
    }
    return channel_->corrupt(here(), "row " + std::to_string(index) + " extent [" + std::to_string(s.start) + ", " +
                                         std::to_string(s.end) + ") lies outside the page's row area");
  }
  s.bytes = *page_.slice(s.start, s.end - s.start);
  return s;
}

}  // namespace mdb::internal
