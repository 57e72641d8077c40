// Hands out new pages and keeps every usage map that a transaction touches in memory until
// commit, so a thousand appends rewrite each map row once. A new page is registered in the
// maps of the structure that owns it and marked used in the global map on page 1.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "mdb/status.h"
#include "mdb/write/page_transaction.h"
#include "mdb/write/usage_map_edit.h"

namespace mdb::write {

class PageAllocator {
 public:
  explicit PageAllocator(PageTransaction& pages) : pages_(pages) {}

  Result<UsageMapEdit*> map(RowPointer where);
  // A new zero-filled page of the given role, listed in each map in ownerMaps.
  Result<uint32_t> newPage(PageRole role, const std::vector<RowPointer>& ownerMaps);
  // Marks a page in use in the global map (for pages created outside newPage).
  Status markUsed(uint32_t page);
  // Marks a page free in the global map (a page a structure no longer uses).
  Status markFree(uint32_t page);

  // Writes the changed maps, then the global map. Call before PageTransaction::commit.
  Status flush();
  // Forgets everything (after a commit or a rollback).
  void reset();

 private:
  Result<GlobalUsageMap*> global();
  PageTransaction& pages_;
  std::map<uint32_t, std::unique_ptr<UsageMapEdit>> maps_;  // keyed by stored row pointer
  std::optional<GlobalUsageMap> global_;
};

}  // namespace mdb::write
