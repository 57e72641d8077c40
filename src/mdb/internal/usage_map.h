// A usage map: the set of pages a table, an index or a long-value column owns (or, for the
// global map on page 1, the pages that are free). Stored as a row on a holder page:
//
//   inline (type 0x00)     0: type | 1: first page (4) | 5: bitmap, bit n = page first + n
//   reference (type 0x01)  0: type | 1: page numbers (4 each) of type-0x05 bitmap pages; the
//                          i-th covers pages from i * referenceMapPageBits, its bits after a
//                          header of referenceMapPageHeader bytes (05 01 00 00); 0 = no page yet
//
// This type decodes a map and encodes it again; a writer edits the page set in between, and its
// transaction decides where the bytes go and which bitmap pages to allocate.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "mdb/internal/byte_view.h"
#include "mdb/internal/page_channel.h"

namespace mdb::internal {

struct UsageMap {
  enum class Kind : uint8_t { Inline = 0, Reference = 1 };
  // What reading does with a set bit for a page at or past the end of the file.
  enum class PastEnd : uint8_t {
    Corrupt,  // what a structure owns exists
    Drop,     // the global map marks pages past the end free; a reader has no use for them
    Keep,     // a writer keeps them, so the map is written back as it was
  };

  Kind kind = Kind::Inline;
  RowPointer location;                // where the map row lives
  std::vector<uint32_t> pages;        // set pages, ascending (the store's page order)
  std::vector<uint32_t> bitmapPages;  // reference maps: the bitmap page of each span in turn, 0 for none
  uint32_t inlineStart = 0;           // first page an inline map covers
  uint32_t coveredPages = 0;          // pages the bitmap can describe
  uint32_t rowLength = 0;             // bytes of the map row; encoding keeps it

  // Reads the map row and, for a reference map, its bitmap pages.
  static Result<UsageMap> read(const PageChannel& channel, RowPointer location, const std::string& where,
                               PastEnd pastEnd = PastEnd::Corrupt);
  // A new inline map holding `set`, its window at page 0 and as wide as the format's inline
  // bitmap (what a newly created file or table starts with).
  static UsageMap newInline(const JetFormat& format, std::span<const uint32_t> set = {});

  bool contains(uint32_t page) const;
  // Both say whether the set changed.
  bool add(uint32_t page);
  bool remove(uint32_t page);

  // Inline maps: whether the row's window holds every page, moving it (to a multiple of 8) when
  // another window of the same size does.
  bool fitsInline();
  // Turns an inline map into a reference map in the same row, with no bitmap page yet.
  void promote(const JetFormat& format);
  // Reference maps: whether any page lies in the span of bitmap page `slot`.
  bool spanHasPages(const JetFormat& format, size_t slot) const;

  // The map row, rowLength bytes.
  std::vector<uint8_t> encodeRow() const;
  // Reference maps: the whole type-0x05 page of span `slot`.
  void encodeBitmapPage(const JetFormat& format, size_t slot, std::span<uint8_t> page) const;
};

}  // namespace mdb::internal
