// The catalog's rows as the writer's transaction sees them (a table made in this transaction is
// already there), with what only the writer needs: each table's property blob (defaults,
// Required) and where its row lies. Which rows are tables is the catalog's own rule.
#pragma once

#include <cstdint>
#include <vector>

#include "mdb/internal/catalog.h"
#include "mdb/status.h"
#include "mdb/write/format.h"
#include "mdb/write/page_allocator.h"
#include "mdb/write/page_transaction.h"
#include "mdb/write/table_scan.h"

namespace mdb::write {

using internal::Catalog;

struct CatalogEntry {
  internal::CatalogObject object;
  std::vector<uint8_t> properties;  // LvProp content
  RowLocation location;
};

Result<std::vector<CatalogEntry>> readCatalog(PageTransaction& pages, PageAllocator& allocator,
                                              const ValueCodec& values);

}  // namespace mdb::write
