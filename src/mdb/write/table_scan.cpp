/*
 * Gives access to raw row bytes as the transaction sees them. rowBytes fetches a single slot,
 * while scanTable takes the page list from the table's owned map and hands it to TableWalk, which
 * calls back for each row. Neither decodes column values.
 */
#include "mdb/write/table_scan.h"

#include <memory>
#include <string>
#include <vector>

#include "mdb/internal/data_page.h"
#include "mdb/internal/page_channel.h"
#include "mdb/internal/table_walk.h"

namespace mdb::write {

using internal::DataPage;

Result<std::vector<uint8_t>> rowBytes(PageTransaction& pages, RowPointer where) {
  // Page 0 and pages past the end are refused here, before the read.
  if (where.page == 0 || where.page >= pages.pageCount())
    return Status::error(ErrorCode::Corrupt,
                         pages.file().name() + ": row pointer to page " + std::to_string(where.page));
  auto bytes = pages.read(where.page);
  if (!bytes) return bytes.status();
  std::vector<uint8_t>& page = const_cast<std::vector<uint8_t>&>(**bytes);  // DataPage is used read-only here
  DataPage dp(page, pages.layout());
  auto ext = dp.extent(where.row);
  if (!ext)
    return Status::error(ErrorCode::Corrupt,
                         pages.file().name() + ": page " + std::to_string(where.page) + ": " + ext.status().message());
  // The extent is a half-open range of page offsets. The bytes are copied, so the result stays
  // good after the page changes.
  return std::vector<uint8_t>(page.begin() + ext->first, page.begin() + ext->second);
}

Status scanTable(PageTransaction& pages, PageAllocator& allocator, const TableDefinition& table,
                 const std::function<bool(const RowLocation&, std::span<const uint8_t>)>& visit) {
  auto owned = allocator.map(table.ownedPages);
  if (!owned) return owned.status();
  // The map may name pages past the end in a damaged file; those hold none of the table's rows.
  std::vector<uint32_t> list;
  for (uint32_t page : (*owned)->pages())
    if (page < pages.pageCount()) list.push_back(page);
  // The reader's walk, over the pages as this transaction sees them.
  auto channel = pages.channel();
  if (!channel) return channel.status();
  internal::TableWalk walk(**channel, table.firstPage, "defined on page " + std::to_string(table.firstPage),
                           std::move(list));
  // The visitor's result is passed straight on, so returning false ends the walk. Slot and body
  // name the same row unless it has overflowed.
  return walk.forEachRowWithBody([&](RowId slot, RowId body, internal::ByteView row) {
    const RowLocation loc{RowPointer{slot.page, static_cast<uint8_t>(slot.slot)},
                          RowPointer{body.page, static_cast<uint8_t>(body.slot)}};
    return visit(loc, row.span());
  });
}

}  // namespace mdb::write
