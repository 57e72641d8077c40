// The index code's page access, served by the writer's transaction: index pages change in the
// same commit as the rows and usage maps they belong to, and are written between them.
#pragma once

#include "mdb/index/index_page_store.h"
#include "mdb/write/page_allocator.h"
#include "mdb/write/page_transaction.h"

namespace mdb::write {

class TransactionIndexStore final : public index::IndexPageStore {
 public:
  TransactionIndexStore(PageTransaction& pages, PageAllocator& allocator) : pages_(pages), allocator_(allocator) {}

  Status readPage(uint32_t page, std::vector<uint8_t>& out) override;
  Status writePage(uint32_t page, std::span<const uint8_t> bytes) override;
  Result<uint32_t> allocateIndexPage(const index::IndexPageOwner& owner) override;
  Status freeIndexPage(const index::IndexPageOwner& owner, uint32_t page) override;

 private:
  PageTransaction& pages_;
  PageAllocator& allocator_;
};

}  // namespace mdb::write
