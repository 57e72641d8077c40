// An Access-made sample opened from an in-memory copy, and a page store over that copy that does
// what the writer's store does for index pages: new pages at the end of the image, registered in
// the index's (inline) usage map; freed pages cleared and dropped from it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mdb/database.h"
#include "mdb/index/index_checker.h"
#include "mdb/index/index_description.h"
#include "mdb/index/index_page_store.h"
#include "mdb/internal/database_state.h"

namespace mdbindextest {

class MemoryIndexStore final : public mdb::index::IndexPageStore {
 public:
  explicit MemoryIndexStore(mdb::internal::PageChannel& channel) : channel_(channel) {}
  mdb::Status readPage(uint32_t page, std::vector<uint8_t>& out) override;
  mdb::Status writePage(uint32_t page, std::span<const uint8_t> bytes) override;
  mdb::Result<uint32_t> allocateIndexPage(const mdb::index::IndexPageOwner& owner) override;
  mdb::Status freeIndexPage(const mdb::index::IndexPageOwner& owner, uint32_t page) override;

  size_t allocated = 0;
  size_t freed = 0;
  size_t writes = 0;

  // Sets or clears a page's bit in an inline usage map.
  mdb::Status setMapBit(mdb::internal::RowPointer map, uint32_t page, bool on);

 private:
  mdb::internal::PageChannel& channel_;
};

// One sample file as an image in memory, opened by the engine.
struct SampleCopy {
  std::unique_ptr<mdb::Database> db;
  const mdb::MemoryFileBackend* image = nullptr;  // owned by db

  static SampleCopy open(const std::string& relativePath);
  mdb::internal::PageChannel& channel() const { return *db->state().channel; }
  const mdb::internal::TableDefinition& definition(const std::string& table) const;
  std::vector<uint8_t> bytes() const { return image->bytes(); }

  mutable std::vector<mdb::Table> tables;  // keep the definitions handed out alive
};

// The walk of one real index of a table, and the checker's shape problems for it.
mdb::index::IndexTreeWalk walkIndex(const SampleCopy& sample, const std::string& table, size_t realIndex);

// A row pointer as index entries store it.
mdb::Bytes rowPointer(uint32_t page, uint8_t row);

}  // namespace mdbindextest
