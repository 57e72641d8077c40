// Where a new row goes on a data page. A table's rows and a long-value column's LVAL rows are
// placed the same way: on a page of their owner's with room (a data page whose owner field names
// them), else on a fresh page their usage maps list. The two differ only in which page they try
// first, so that choice stays with each caller and the rest is here once.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mdb/status.h"
#include "mdb/write/format.h"
#include "mdb/write/page_allocator.h"
#include "mdb/write/page_transaction.h"

namespace mdb::write {

class RowPlacer {
 public:
  RowPlacer(PageTransaction& pages, PageAllocator& allocator) : pages_(pages), allocator_(allocator) {}

  struct Room {
    bool ours = false;        // a data page of this owner, inside the file as this transaction sees it
    bool fits = false;        // the row fits, its offset entry and the page's row limit included
    bool nearlyFull = false;  // under 64 free bytes or no row slot left: not worth offering again
  };
  // What `page` offers a row of `length` bytes of `owner`'s (a table's definition page, or the
  // long-value marker).
  Result<Room> roomOn(uint32_t page, uint32_t owner, size_t length);

  // A fresh data page of `owner`'s, marked used and listed in each of `ownerMaps`.
  Result<uint32_t> startPage(PageRole role, uint32_t owner, const std::vector<RowPointer>& ownerMaps);

  // Appends the row to `page` (which the caller found room on) with `flags` set on it.
  Result<RowPointer> append(uint32_t page, PageRole role, std::span<const uint8_t> row, uint16_t flags = 0);

 private:
  PageTransaction& pages_;
  PageAllocator& allocator_;
};

}  // namespace mdb::write
