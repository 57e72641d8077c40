// Usage maps as a transaction edits them (UsageMapEdit). The map itself (its row, its bitmap pages, their
// decoding and encoding) is internal::UsageMap; this is what writing adds: loading a map through
// the transaction, remembering whether it changed, and storing it back, which may allocate
// bitmap pages. Table maps list the pages a structure owns; the global map on page 1 lists FREE
// pages.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "mdb/internal/usage_map.h"
#include "mdb/status.h"
#include "mdb/write/format.h"
#include "mdb/write/page_transaction.h"

namespace mdb::write {

class UsageMapEdit {
 public:
  static Result<UsageMapEdit> load(PageTransaction& pages, RowPointer where);

  const std::vector<uint32_t>& pages() const { return map_.pages; }  // ascending
  bool contains(uint32_t page) const { return map_.contains(page); }
  void add(uint32_t page) { map_.add(page), changed_ = true; }
  void remove(uint32_t page) { changed_ |= map_.remove(page); }
  bool isReference() const { return map_.kind == internal::UsageMap::Kind::Reference; }
  // For inline maps: the window of pages the row can describe.
  uint32_t windowStart() const { return map_.inlineStart; }
  uint32_t windowSize() const { return map_.coveredPages; }

  // Writes the map back if it changed: keeps the window when it can, moves it when every page
  // fits another window (start on a multiple of 8), else turns the row into a reference map,
  // allocating bitmap pages (callers mark those used in the global map afterwards).
  Status store(PageTransaction& pages, std::vector<uint32_t>* allocatedMapPages = nullptr);

 private:
  internal::UsageMap map_;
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
  Status storeReference(PageTransaction& pages);
  Status grow(PageTransaction& pages);

  internal::UsageMap map_;
  std::set<uint32_t> used_;
  std::set<uint32_t> freed_;
};

}  // namespace mdb::write
