/*
 * Forwards index page access to one shared transaction and its allocator. Reads hand out a copy
 * and writes replace a whole page, while allocating or freeing a page also involves the owning
 * structure's usage map.
 */
#include "mdb/write/transaction_index_store.h"

#include <algorithm>
#include <string>

namespace mdb::write {

Status TransactionIndexStore::readPage(uint32_t page, std::vector<uint8_t>& out) {
  auto bytes = pages_.read(page);
  if (!bytes) return bytes.status();
  out = **bytes;
  return Status::ok();
}

Status TransactionIndexStore::writePage(uint32_t page, std::span<const uint8_t> bytes) {
  if (bytes.size() != pages_.layout().pageSize)
    return Status::error(ErrorCode::InvalidArgument, pages_.file().name() + ": an index page of the wrong size");
  auto target = pages_.modify(page, PageRole::Index);
  if (!target) return target.status();
  std::copy(bytes.begin(), bytes.end(), (*target)->begin());
  return Status::ok();
}

Result<uint32_t> TransactionIndexStore::allocateIndexPage(const index::IndexPageOwner& owner) {
  return allocator_.newPage(PageRole::Index, {owner.usageMap});
}

// Takes the page out of its owner's map before the allocator marks it free, so the two records
// agree. Last, the first four bytes are zeroed, which wipes the page's type byte; the rest stays
// as it was.
Status TransactionIndexStore::freeIndexPage(const index::IndexPageOwner& owner, uint32_t page) {
  auto map = allocator_.map(owner.usageMap);
  if (!map) return map.status();
  (*map)->remove(page);
  MDB_TRY(allocator_.markFree(page));
  auto bytes = pages_.modify(page, PageRole::Index);
  if (!bytes) return bytes.status();
  std::fill((*bytes)->begin(), (*bytes)->begin() + 4, 0);
  return Status::ok();
}

}  // namespace mdb::write
