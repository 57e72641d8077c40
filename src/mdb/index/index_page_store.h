// How the index code reaches pages. The writer implements IndexPageStore over its transaction, so
// index pages change together with the rows and usage maps of the same commit; the checker needs
// only IndexPageReader, which a page channel or a transaction can serve.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mdb/internal/byte_view.h"
#include "mdb/status.h"

namespace mdb::index {

// Which B-tree a page belongs to: the writer needs the index's usage map to register or drop it.
struct IndexPageOwner {
  uint32_t tableDefinitionPage = 0;  // first TDEF page; also the owner field of every index page
  uint32_t realIndex = 0;            // number of the real index in the table definition
  internal::RowPointer usageMap;     // the index's usage map row
};

class IndexPageReader {
 public:
  virtual ~IndexPageReader() = default;
  // The current bytes of a page (with a transaction's uncommitted changes), resized to the page size.
  virtual Status readPage(uint32_t page, std::vector<uint8_t>& out) = 0;
};

class IndexPageStore : public IndexPageReader {
 public:
  // Replaces a whole page.
  virtual Status writePage(uint32_t page, std::span<const uint8_t> bytes) = 0;
  // A new page for the owner's B-tree: listed in the index's usage map and marked used in the
  // global map. Its content is written with writePage right after.
  virtual Result<uint32_t> allocateIndexPage(const IndexPageOwner& owner) = 0;
  // A page the B-tree no longer uses (it became empty): out of the index's usage map, marked free
  // in the global map, its first bytes cleared so nothing takes it for an index page any more.
  virtual Status freeIndexPage(const IndexPageOwner& owner, uint32_t page) = 0;
};

}  // namespace mdb::index
