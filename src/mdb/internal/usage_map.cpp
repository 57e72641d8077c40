/*
 * Decodes a stored page bitmap into a sorted list of page numbers, lets callers edit that list,
 * and encodes it again. Both map kinds are read through addBits, in ascending order; add and
 * remove keep the list sorted and free of duplicates, which the binary searches in the other
 * methods depend on. For an inline map, call fitsInline after editing and before encodeRow,
 * because it may move the window that encodeRow writes. If it returns false, promote switches the
 * kind; the caller then fills bitmapPages and writes each bitmap page with encodeBitmapPage.
 */
#include "mdb/internal/usage_map.h"

#include <algorithm>
#include <unordered_set>

#include "mdb/internal/data_page.h"

namespace mdb::internal {

namespace {

constexpr uint8_t kInlineMap = 0x00;
constexpr uint8_t kReferenceMap = 0x01;
constexpr size_t kInlineBitmapOffset = 5;  // after the type byte and the first page

// Bits are taken from the lowest up, so pages are appended in ascending order. With firstPage 16,
// a second byte of 0x05 gives pages 24 and 26.
Status addBits(const PageChannel& channel, ByteView bitmap, uint64_t firstPage, UsageMap::PastEnd pastEnd,
               const std::string& where, std::vector<uint32_t>& pages) {
  for (size_t i = 0; i < bitmap.size(); ++i) {
    uint8_t b = bitmap.u8Unchecked(i);
    if (!b) continue;
    for (int k = 0; k < 8; ++k) {
      if (!(b & (1u << k))) continue;
      // Computed in 64 bits because firstPage plus the offset can pass 32 bits. Such a number is
      // rejected below before it is narrowed, even with Keep.
      uint64_t page = firstPage + i * 8 + static_cast<uint64_t>(k);
      if (page >= channel.pageCount()) {
        if (pastEnd == UsageMap::PastEnd::Drop) continue;
        // Kept as read, or the file grew since it was opened.
        if (page > 0xFFFFFFFFu ||
            (pastEnd != UsageMap::PastEnd::Keep && !channel.isValidPage(static_cast<uint32_t>(page))))
          return channel.corrupt(where, "usage map lists page " + std::to_string(page) + " past the end of the file (" +
                                            std::to_string(channel.pageCount()) + " pages)");
      }
      pages.push_back(static_cast<uint32_t>(page));
    }
  }
  return Status::ok();
}

// Inverse of the test in addBits: index 10 sets bit 2 of byte 1. Callers make sure the index lies
// inside the bitmap.
void setBit(std::span<uint8_t> bits, uint32_t index) { bits[index / 8] |= static_cast<uint8_t>(1u << (index % 8)); }

}  // namespace

Result<UsageMap> UsageMap::read(const PageChannel& channel, RowPointer location, const std::string& where,
                                PastEnd pastEnd) {
  const JetFormat& f = channel.format();
  std::string here = (where.empty() ? "" : where + ", ") + "usage map at page " + std::to_string(location.page) +
                     " row " + std::to_string(location.row);
  // Page 0 is refused as well, whatever isValidPage says of it.
  if (!channel.isValidPage(location.page) || location.page == 0)
    return channel.corrupt(here, "usage map page is not in the file");
  std::vector<uint8_t> holder;
  MDB_TRY(channel.readPage(location.page, holder));
  std::string holderWhere = where.empty() ? "usage map" : where + ", usage map";
  auto page = DataPage::parse(channel, location.page, holder, holderWhere);
  if (!page) return page.status();
  if (location.row >= page->rowCount()) return channel.corrupt(here, "usage map row does not exist");
  auto slot = page->slot(location.row);
  if (!slot) return slot.status();
  if (slot->deleted) return channel.corrupt(here, "usage map row is deleted");
  // This is a view of the page bytes in holder, so holder has to stay unchanged while the row is
  // being decoded.
  ByteView row = slot->bytes;
  if (row.size() < 1) return channel.corrupt(here, "usage map row is empty");

  UsageMap map;
  map.location = location;
  // Kept so that encodeRow produces a row of the same size, which can replace the old one in
  // place.
  map.rowLength = static_cast<uint32_t>(row.size());
  uint8_t type = row.u8Unchecked(0);
  if (type == kInlineMap) {
    if (row.size() < kInlineBitmapOffset) return channel.corrupt(here, "inline usage map shorter than its header");
    map.kind = Kind::Inline;
    // The unchecked read relies on the length test just above.
    map.inlineStart = row.u32Unchecked(1);
    // Eight pages for each bitmap byte: a 133-byte row has 128 of them and covers 1024 pages.
    map.coveredPages = static_cast<uint32_t>((row.size() - kInlineBitmapOffset) * 8);
    MDB_TRY(addBits(channel, *row.slice(kInlineBitmapOffset, row.size() - kInlineBitmapOffset), map.inlineStart,
                    pastEnd, here, map.pages));
  } else if (type == kReferenceMap) {
    map.kind = Kind::Reference;
    // Whole four-byte references only; up to three leftover bytes at the end of the row are
    // ignored.
    size_t refs = (row.size() - 1) / 4;
    uint64_t span = f.referenceMapPageBits;
    map.coveredPages = static_cast<uint32_t>(std::min<uint64_t>(refs * span, 0xFFFFFFFFu));
    std::unordered_set<uint32_t> seen;
    std::vector<uint8_t> bitmapPage;
    for (size_t i = 0; i < refs; ++i) {
      uint32_t ref = row.u32Unchecked(1 + i * 4);
      // Stored before any skip, zeros included, so that an index into bitmapPages is also the
      // number of the span it covers.
      map.bitmapPages.push_back(ref);
      if (ref == 0) continue;
      if (!channel.isValidPage(ref)) {
        // The global map may keep slots for bitmap pages it never wrote; they describe only
        // pages that do not exist yet.
        if (pastEnd != PastEnd::Corrupt) continue;
        return channel.corrupt(here, "reference to bitmap page " + std::to_string(ref) + " past the end of the file");
      }
      // One bitmap page under two slots would describe two different spans with the same bits, so
      // a repeat is treated as damage.
      if (!seen.insert(ref).second)
        return channel.corrupt(here, "bitmap page " + std::to_string(ref) + " referenced twice");
      MDB_TRY(channel.readPage(ref, bitmapPage));
      if (bitmapPage[0] != kPageUsageMap)
        return channel.corrupt(here + ", page " + std::to_string(ref), "expected a usage-map bitmap page");
      // The position of the slot fixes the range, so an empty slot still counts: slot 2 starts at
      // 2 * span even if slots 0 and 1 are 0.
      uint64_t first = span * i;
      // Pages this far out cannot exist; a set bit here is corruption unless free pages are meant.
      if (first >= channel.pageCount() && pastEnd == PastEnd::Drop) continue;
      ByteView bits(bitmapPage.data() + f.referenceMapPageHeader, bitmapPage.size() - f.referenceMapPageHeader);
      MDB_TRY(addBits(channel, bits, first, pastEnd, here, map.pages));
    }
  } else {
    return channel.corrupt(here, "unknown usage map type " + std::to_string(type));
  }
  return map;
}

// Goes through add, so set may be unsorted or hold duplicates. Pages outside the window are
// accepted here too; fitsInline tells whether the row can hold them. The location is left for the
// caller to fill in.
UsageMap UsageMap::newInline(const JetFormat& format, std::span<const uint32_t> set) {
  UsageMap map;
  map.kind = Kind::Inline;
  map.coveredPages = format.inlineMapBitmapBytes * 8;
  map.rowLength = static_cast<uint32_t>(kInlineBitmapOffset + format.inlineMapBitmapBytes);
  for (uint32_t page : set) map.add(page);
  return map;
}

bool UsageMap::contains(uint32_t page) const { return std::binary_search(pages.begin(), pages.end(), page); }

bool UsageMap::add(uint32_t page) {
  // Inserting at the lower bound keeps the order, and an equal element there means the page is
  // already in the set.
  auto at = std::lower_bound(pages.begin(), pages.end(), page);
  if (at != pages.end() && *at == page) return false;
  pages.insert(at, page);
  return true;
}

bool UsageMap::remove(uint32_t page) {
  auto at = std::lower_bound(pages.begin(), pages.end(), page);
  if (at == pages.end() || *at != page) return false;
  pages.erase(at);
  return true;
}

bool UsageMap::fitsInline() {
  // The lower end is tested first: the subtraction is unsigned and would wrap if a page lay below
  // inlineStart.
  if (pages.empty() || (pages.front() >= inlineStart && pages.back() - inlineStart < coveredPages)) return true;
  // With pages 1003 to 1500 and 1024 covered, start becomes 1000 and the last page lies 500 past
  // it, so the window moves. When no window is wide enough, inlineStart stays as it was.
  uint32_t start = pages.front() & ~7u;
  if (pages.back() - start >= coveredPages) return false;
  inlineStart = start;
  return true;
}

void UsageMap::promote(const JetFormat& format) {
  kind = Kind::Reference;
  // The row keeps its length and its bytes are reused for references: 133 bytes give 33 slots, all
  // 0 for now. The page set itself is untouched.
  bitmapPages.assign((rowLength - 1) / 4, 0);
  coveredPages = static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{bitmapPages.size()} * format.referenceMapPageBits, 0xFFFFFFFFu));
}

bool UsageMap::spanHasPages(const JetFormat& format, size_t slot) const {
  const uint64_t span = format.referenceMapPageBits;
  // The list is sorted, so the first page at or after the start of the span settles the question.
  auto at = std::lower_bound(pages.begin(), pages.end(), slot * span);
  return at != pages.end() && *at < (slot + 1) * span;
}

std::vector<uint8_t> UsageMap::encodeRow() const {
  std::vector<uint8_t> row(rowLength, 0);
  if (kind == Kind::Inline) {
    row[0] = kInlineMap;
    put32(&row[1], inlineStart);
    std::span<uint8_t> bits(row.data() + kInlineBitmapOffset, row.size() - kInlineBitmapOffset);
    // A page outside the window is left out without an error, so a caller who added pages must
    // have had true from fitsInline first.
    for (uint32_t p : pages)
      if (p >= inlineStart && p - inlineStart < coveredPages) setBit(bits, p - inlineStart);
  } else {
    row[0] = kReferenceMap;
    for (size_t slot = 0; slot < bitmapPages.size(); ++slot) put32(&row[1 + 4 * slot], bitmapPages[slot]);
  }
  return row;
}

// Rebuilds the page from nothing, so its old contents do not matter. Bits are relative to the
// span: page slot * span is bit 0 after the header.
void UsageMap::encodeBitmapPage(const JetFormat& format, size_t slot, std::span<uint8_t> page) const {
  std::fill(page.begin(), page.end(), 0);
  page[0] = kPageUsageMap;
  page[1] = 0x01;
  const uint64_t span = format.referenceMapPageBits;
  std::span<uint8_t> bits = page.subspan(format.referenceMapPageHeader);
  for (auto at = std::lower_bound(pages.begin(), pages.end(), slot * span);
       at != pages.end() && *at < (slot + 1) * span; ++at)
    setBit(bits, static_cast<uint32_t>(*at - slot * span));
}

}  // namespace mdb::internal
