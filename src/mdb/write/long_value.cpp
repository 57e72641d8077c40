/*
 * Stores one column value by handing its bytes to the encoder, which calls back into writeRow for
 * each row it wants placed on an LVAL page. The row pointers returned there let the encoder refer
 * to those rows in the field bytes that store returns. Rows of one column gather on a remembered
 * page until one does not fit. Only page numbers are remembered, so reset() has to follow a
 * rollback, which takes back pages allocated here.
 */
#include "mdb/write/long_value.h"

#include <string>

#include "mdb/internal/data_page.h"
#include "mdb/internal/long_value.h"
#include "mdb/write/row_placer.h"

namespace mdb::write {

Result<RowPointer> LongValueWriter::writeRow(const TableDefinition& table, const ColumnLayout& column,
                                             std::span<const uint8_t> row) {
  const uint32_t owner = internal::kLongValuePageMarker;
  RowPlacer placer(pages_, allocator_);
  // The column number sits in the low 16 bits: first page 5 and column 3 give 0x50003.
  uint64_t key = (uint64_t{table.firstPage} << 16) | column.info.number;
  const LongValueColumnMaps* maps = table.mapsFor(column.info.number);
  auto it = current_.find(key);
  uint32_t page = 0;
  if (it != current_.end()) {
    // The page this transaction is filling for the column.
    auto room = placer.roomOn(it->second, owner, row.size());
    if (!room) return room.status();
    if (room->fits) page = it->second;
  } else if (maps) {
    // Keep filling the column's last LVAL page if the free-space map still offers it.
    auto owned = allocator_.map(maps->owned);
    auto free = allocator_.map(maps->free);
    if (!owned) return owned.status();
    if (!free) return free.status();
    if (!(*owned)->pages().empty()) {
      uint32_t last = *(*owned)->pages().rbegin();
      if ((*free)->contains(last)) {
        auto room = placer.roomOn(last, owner, row.size());
        if (!room) return room.status();
        if (room->fits) page = last;
      }
    }
  }
  // Zero can mean "no page found" because page 0 is the database header and never holds rows. A
  // remembered page without room leads straight here; the maps are not searched for another.
  if (page == 0) {
    std::vector<RowPointer> owners;
    if (maps) owners = {maps->owned, maps->free};
    auto fresh = placer.startPage(PageRole::LongValue, owner, owners);
    if (!fresh) return fresh.status();
    page = *fresh;
    // The previous page of this column is full as far as this transaction is concerned.
    if (it != current_.end() && maps) {
      auto free = allocator_.map(maps->free);
      if (free) (*free)->remove(it->second);
    }
  }
  current_[key] = page;
  return placer.append(page, PageRole::LongValue, row);
}

Result<std::vector<uint8_t>> LongValueWriter::store(const TableDefinition& table, const ColumnLayout& column,
                                                    const std::vector<uint8_t>& content) {
  if (content.size() > internal::LongValue::kMaxLength)
    return Status::error(ErrorCode::InvalidArgument, "value for column " + column.info.name + " is too long");
  return internal::LongValue::encode(pages_.layout(), content, kLongValueInlineLimit,
                                     [&](std::span<const uint8_t> row) { return writeRow(table, column, row); });
}

}  // namespace mdb::write
