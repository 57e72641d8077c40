#include "mdb/internal/usage_map.h"

#include <unordered_set>

#include "mdb/internal/data_page.h"

namespace mdb::internal {

namespace {

Status addBits(const PageChannel& channel, ByteView bitmap, uint32_t firstPage, bool allowPastEnd,
               const std::string& where, std::vector<uint32_t>& pages) {
  for (size_t i = 0; i < bitmap.size(); ++i) {
    uint8_t b = bitmap.u8Unchecked(i);
    if (!b) continue;
    for (int k = 0; k < 8; ++k) {
      if (!(b & (1u << k))) continue;
      uint64_t page = uint64_t{firstPage} + i * 8 + static_cast<uint64_t>(k);
      if (page >= channel.pageCount()) {
        if (allowPastEnd) continue;
        if (channel.isValidPage(static_cast<uint32_t>(page))) {  // the file grew since it was opened
          pages.push_back(static_cast<uint32_t>(page));
          continue;
        }
        return channel.corrupt(where, "usage map lists page " + std::to_string(page) + " past the end of the file (" +
                                          std::to_string(channel.pageCount()) + " pages)");
      }
      pages.push_back(static_cast<uint32_t>(page));
    }
  }
  return Status::ok();
}

}  // namespace

Result<UsageMap> UsageMap::read(const PageChannel& channel, RowPointer location, const std::string& where,
                                bool allowPastEnd) {
  const JetFormat& f = channel.format();
  std::string here = where + ", usage map at page " + std::to_string(location.page) + " row " +
                     std::to_string(location.row);
  if (!channel.isValidPage(location.page) || location.page == 0)
    return channel.corrupt(here, "usage map page is not in the file");
  std::vector<uint8_t> holder;
  MDB_TRY(channel.readPage(location.page, holder));
  std::string holderWhere = where + ", usage map";
  auto page = DataPage::parse(channel, location.page, holder, holderWhere);
  if (!page) return page.status();
  if (location.row >= page->rowCount()) return channel.corrupt(here, "usage map row does not exist");
  auto slot = page->slot(location.row);
  if (!slot) return slot.status();
  if (slot->deleted) return channel.corrupt(here, "usage map row is deleted");
  ByteView row = slot->bytes;
  if (row.size() < 1) return channel.corrupt(here, "usage map row is empty");

  UsageMap map;
  map.location = location;
  uint8_t type = row.u8Unchecked(0);
  if (type == 0) {
    if (row.size() < 5) return channel.corrupt(here, "inline usage map shorter than its header");
    map.kind = Kind::Inline;
    map.inlineStart = row.u32Unchecked(1);
    map.coveredPages = static_cast<uint32_t>((row.size() - 5) * 8);
    MDB_TRY(addBits(channel, *row.slice(5, row.size() - 5), map.inlineStart, allowPastEnd, here, map.pages));
  } else if (type == 1) {
    map.kind = Kind::Reference;
    size_t refs = (row.size() - 1) / 4;
    uint32_t span = static_cast<uint32_t>(f.referenceMapPageBits);
    map.coveredPages = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{refs} * span, 0xFFFFFFFFu));
    std::unordered_set<uint32_t> seen;
    std::vector<uint8_t> bitmapPage;
    for (size_t i = 0; i < refs; ++i) {
      uint32_t ref = row.u32Unchecked(1 + i * 4);
      if (ref == 0) continue;
      if (!channel.isValidPage(ref)) {
        // The global map may keep slots for bitmap pages it never wrote; they describe only
        // pages that do not exist yet.
        if (allowPastEnd) continue;
        return channel.corrupt(here, "reference to bitmap page " + std::to_string(ref) + " past the end of the file");
      }
      if (!seen.insert(ref).second)
        return channel.corrupt(here, "bitmap page " + std::to_string(ref) + " referenced twice");
      MDB_TRY(channel.readPage(ref, bitmapPage));
      if (bitmapPage[0] != kPageUsageMap)
        return channel.corrupt(here + ", page " + std::to_string(ref), "expected a usage-map bitmap page");
      map.bitmapPages.push_back(ref);
      ByteView bits(bitmapPage.data() + f.referenceMapPageHeader, bitmapPage.size() - f.referenceMapPageHeader);
      uint64_t first = uint64_t{span} * i;
      if (first >= channel.pageCount()) {
        // Pages this far out cannot exist; a set bit here is corruption unless free pages are meant.
        if (allowPastEnd) continue;
      }
      MDB_TRY(addBits(channel, bits, static_cast<uint32_t>(std::min<uint64_t>(first, 0xFFFFFFFFu)), allowPastEnd, here,
                      map.pages));
    }
  } else {
    return channel.corrupt(here, "unknown usage map type " + std::to_string(type));
  }
  return map;
}

}  // namespace mdb::internal
