// The catalog's own indexes (MSysObjects: Id, and ParentId + Name), which Access uses to find
// objects by name. After the catalog changes they are rebuilt whole from its rows: every key is
// recomputed with the index key encoder and the entries are written, in order, to the index's
// root page. A catalog too large for one leaf page is refused rather than half-maintained.
#pragma once

#include "mdb/status.h"
#include "mdb/write/page_allocator.h"
#include "mdb/write/page_transaction.h"
#include "mdb/write/value_codec.h"

namespace mdb::write {

Status rebuildCatalogIndexes(PageTransaction& pages, PageAllocator& allocator, const TextRules& rules,
                             uint16_t sortOrder, uint8_t sortVersion);

}  // namespace mdb::write
