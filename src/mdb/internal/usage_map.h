// A usage map: the set of pages a table, an index or a long-value column owns (or, for the
// global map on page 1, the pages that are free). Stored as a row on a holder page, either
// inline (start page + bitmap) or as references to bitmap pages of type 0x05.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mdb/internal/byte_view.h"
#include "mdb/internal/page_channel.h"

namespace mdb::internal {

struct UsageMap {
  enum class Kind : uint8_t { Inline = 0, Reference = 1 };
  Kind kind = Kind::Inline;
  RowPointer location;                // where the map row lives
  std::vector<uint32_t> pages;        // set pages, ascending (the store's page order)
  std::vector<uint32_t> bitmapPages;  // type-0x05 pages a reference map uses
  uint32_t inlineStart = 0;           // first page an inline map covers
  uint32_t coveredPages = 0;          // pages the bitmap can describe

  // Reads the map row. Set pages at or past the end of the file are dropped when
  // allowPastEnd (the global map marks them free), else reported as corrupt.
  static Result<UsageMap> read(const PageChannel& channel, RowPointer location, const std::string& where,
                               bool allowPastEnd = false);
};

}  // namespace mdb::internal
