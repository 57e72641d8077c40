// A usage map as the writer edits it: a set of page numbers stored in one row of a holder
// page, either inline (a start page and a bitmap) or by reference (pointers to bitmap pages).
// Table maps list the pages a structure owns; the global map on page 1 lists FREE pages.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "mdb/status.h"
#include "mdb/write/format.h"
#include "mdb/write/page_transaction.h"

namespace mdb::write {

class UsageMap {
 public:
  static Result<UsageMap> load(PageTransaction& pages, RowPointer where);

  const std::set<uint32_t>& pages() const { return pages_; }
  bool contains(uint32_t page) const { return pages_.count(page) != 0; }
  void add(uint32_t page) { pages_.insert(page), changed_ = true; }
  void remove(uint32_t page) { changed_ |= pages_.erase(page) != 0; }
  bool isReference() const { return reference_; }
  // For inline maps: the window of pages the row can describe.
  uint32_t windowStart() const { return start_; }
  uint32_t windowSize() const { return bitmapBytes_ * 8; }

  // Writes the map back if it changed: keeps the window when it can, moves it when every page
  // fits another window (start on a multiple of 8), else turns the row into a reference map,
  // allocating bitmap pages (callers mark those used in the global map afterwards).
  Status store(PageTransaction& pages, std::vector<uint32_t>* allocatedMapPages = nullptr);

 private:
  RowPointer where_;
  bool reference_ = false;
  uint32_t start_ = 0;
  uint32_t bitmapBytes_ = 0;
  uint32_t rowLength_ = 0;
  std::vector<uint32_t> mapPages_;  // reference maps: bitmap page per span (0 = none)
  std::set<uint32_t> pages_;
  bool changed_ = false;
};

// The global map (page 1, row 0): a set bit means the page is free. Access keeps it covering
// the whole file, its row growing with the file, and marks pages past the end as free.
class GlobalUsageMap {
 public:
  static Result<GlobalUsageMap> load(PageTransaction& pages);
  // Marks pages as in use (clears their free bit), growing the coverage when needed.
  void markUsed(uint32_t page) {
    used_.insert(page);
    freed_.erase(page);
  }
  // Marks a page free again (a page a structure gave up).
  void markFree(uint32_t page) {
    freed_.insert(page);
    used_.erase(page);
  }
  Status store(PageTransaction& pages);

 private:
  bool reference_ = false;
  uint32_t start_ = 0;
  uint32_t bitmapBytes_ = 0;
  std::set<uint32_t> used_;
  std::set<uint32_t> freed_;
};

}  // namespace mdb::write
