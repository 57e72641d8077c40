/*
 * Caches usage maps by row pointer and the global map once, edits them in memory and writes them
 * back in flush. newPage ties the two together: it lists the page in its owners' maps and marks it
 * used globally.
 */
#include "mdb/write/page_allocator.h"

namespace mdb::write {

// Loads a map on first use. The pointer stays good until reset, since each map sits in its own
// heap object.
Result<UsageMapEdit*> PageAllocator::map(RowPointer where) {
  auto it = maps_.find(where.stored());
  if (it != maps_.end()) return it->second.get();
  auto loaded = UsageMapEdit::load(pages_, where);
  if (!loaded) return loaded.status();
  auto [ins, ok] = maps_.emplace(where.stored(), std::make_unique<UsageMapEdit>(std::move(*loaded)));
  return ins->second.get();
}

Result<GlobalUsageMap*> PageAllocator::global() {
  if (!global_) {
    auto g = GlobalUsageMap::load(pages_);
    if (!g) return g.status();
    global_.emplace(std::move(*g));
  }
  return &*global_;
}

Status PageAllocator::markUsed(uint32_t page) {
  auto g = global();
  if (!g) return g.status();
  (*g)->markUsed(page);
  return Status::ok();
}

Status PageAllocator::markFree(uint32_t page) {
  auto g = global();
  if (!g) return g.status();
  (*g)->markFree(page);
  return Status::ok();
}

Result<uint32_t> PageAllocator::newPage(PageRole role, const std::vector<RowPointer>& ownerMaps) {
  // Load the maps first: a failure must not leave a page allocated but unlisted.
  std::vector<UsageMapEdit*> owners;
  for (RowPointer where : ownerMaps) {
    auto m = map(where);
    if (!m) return m.status();
    owners.push_back(*m);
  }
  auto page = pages_.allocate(role);
  if (!page) return page.status();
  for (UsageMapEdit* m : owners) m->add(*page);
  MDB_TRY(markUsed(*page));
  return *page;
}

Status PageAllocator::flush() {
  for (auto& [key, m] : maps_) {
    // Storing a map can report bitmap pages, and these must be marked used before the global map
    // is stored, so it goes last.
    std::vector<uint32_t> bitmapPages;
    MDB_TRY(m->store(pages_, &bitmapPages));
    for (uint32_t p : bitmapPages) MDB_TRY(markUsed(p));
  }
  // Tested only after the loop, because markUsed may have just loaded it.
  if (global_) MDB_TRY(global_->store(pages_));
  return Status::ok();
}

void PageAllocator::reset() {
  maps_.clear();
  global_.reset();
}

}  // namespace mdb::write
