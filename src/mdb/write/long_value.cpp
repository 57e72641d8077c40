/*
 * Stores the content of a long value, leaving in the row only the bytes the encoder returns. store
 * checks the length and hands the encoder a callback, writeRow, which appends each row it is given
 * to an LVAL page and returns its pointer. The page being filled is kept in current_ between
 * calls, so later values of the same column go on filling it. Those page numbers belong to the
 * running transaction: call reset when its pages are dropped.
 */
#include "mdb/write/long_value.h"

#include <string>

#include "mdb/internal/data_page.h"
#include "mdb/internal/long_value.h"

namespace mdb::write {

using internal::DataPage;

Result<RowPointer> LongValueWriter::writeRow(const TableDefinition& table, const ColumnLayout& column,
                                             std::span<const uint8_t> row) {
  const JetFormat& L = pages_.layout();
  // First page in the high bits, column number in the low 16: table page 5, column 3 gives 5 *
  // 65536 + 3 = 327683.
  uint64_t key = (uint64_t{table.firstPage} << 16) | column.info.number;
  const LongValueColumnMaps* maps = table.mapsFor(column.info.number);
  auto it = current_.find(key);
  // 0 means no page found yet; page 0 is the file header, so it can never be a real choice.
  uint32_t page = 0;
  if (it != current_.end()) {
    auto bytes = pages_.modify(it->second, PageRole::LongValue);
    if (!bytes) return bytes.status();
    DataPage dp(**bytes, L);
    if (dp.fits(row.size())) page = it->second;
  } else if (maps) {
    // Keep filling the column's last LVAL page if the free-space map still offers it.
    auto owned = allocator_.map(maps->owned);
    auto free = allocator_.map(maps->free);
    if (!owned) return owned.status();
    if (!free) return free.status();
    if (!(*owned)->pages().empty()) {
      uint32_t last = *(*owned)->pages().rbegin();
      if ((*free)->contains(last) && last < pages_.pageCount()) {
        // Read, not modify: a page that is turned down here must not become a changed page of the
        // transaction.
        auto bytes = pages_.read(last);
        if (!bytes) return bytes.status();
        const DataPage dp = DataPage::view(**bytes, L);
        if ((**bytes)[0] == internal::kPageData && dp.owner() == internal::kLongValuePageMarker && dp.fits(row.size()))
          page = last;
      }
    }
  }
  if (page == 0) {
    std::vector<RowPointer> owners;
    if (maps) owners = {maps->owned, maps->free};
    auto np = allocator_.newPage(PageRole::LongValue, owners);
    if (!np) return np.status();
    page = *np;
    auto bytes = pages_.modify(page, PageRole::LongValue);
    if (!bytes) return bytes.status();
    DataPage::initialise(**bytes, L, internal::kLongValuePageMarker);
    // The previous page of this column is full as far as this transaction is concerned.
    if (it != current_.end() && maps) {
      // Must come before current_[key] is overwritten below, because it->second still names the
      // old page here.
      auto free = allocator_.map(maps->free);
      if (free) (*free)->remove(it->second);
    }
  }
  current_[key] = page;
  // For a page picked from the maps this is the first modify, which makes the transaction's own
  // copy of it.
  auto bytes = pages_.modify(page, PageRole::LongValue);
  if (!bytes) return bytes.status();
  DataPage dp(**bytes, L);
  uint16_t row_no = dp.append(row);
  return RowPointer{page, static_cast<uint8_t>(row_no)};
}

Result<std::vector<uint8_t>> LongValueWriter::store(const TableDefinition& table, const ColumnLayout& column,
                                                    const std::vector<uint8_t>& content) {
  if (content.size() > internal::LongValue::kMaxLength)
    return Status::error(ErrorCode::InvalidArgument, "value for column " + column.info.name + " is too long");
  return internal::LongValue::encode(pages_.layout(), content, kLongValueInlineLimit,
                                     [&](std::span<const uint8_t> row) { return writeRow(table, column, row); });
}

}  // namespace mdb::write
