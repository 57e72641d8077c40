// A table's live rows inside a transaction, walked by the engine's one table walk (TableWalk)
// over the transaction's view of the file: the pages the writer's owned map lists, rows in slot
// order, deleted rows skipped, overflow rows followed to where their bytes really are.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "mdb/status.h"
#include "mdb/write/format.h"
#include "mdb/write/page_allocator.h"
#include "mdb/write/page_transaction.h"

namespace mdb::write {

struct RowLocation {
  RowPointer header;  // the slot indexes and callers name (never moves)
  RowPointer body;    // where the bytes are (differs for overflow rows)
};

// Calls visit for each live row until it returns false. The bytes are valid during the call only.
Status scanTable(PageTransaction& pages, PageAllocator& allocator, const TableDefinition& table,
                 const std::function<bool(const RowLocation&, std::span<const uint8_t>)>& visit);

// The bytes of a row slot on a page (no flag interpretation).
Result<std::vector<uint8_t>> rowBytes(PageTransaction& pages, RowPointer where);

}  // namespace mdb::write
