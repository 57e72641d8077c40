#include "mdb/write/long_value.h"

#include <set>
#include <string>

#include "mdb/write/data_page.h"

namespace mdb::write {

Result<RowPointer> LongValueWriter::writeRow(const TableDefinition& table, const ColumnLayout& column,
                                             const std::vector<uint8_t>& row) {
  const JetFormat& L = pages_.layout();
  uint64_t key = (uint64_t{table.firstPage} << 16) | column.info.number;
  const LongValueColumnMaps* maps = table.mapsFor(column.info.number);
  auto it = current_.find(key);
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
        auto bytes = pages_.read(last);
        if (!bytes) return bytes.status();
        std::vector<uint8_t> copy = **bytes;
        DataPage dp(copy, L);
        if (copy[0] == 0x01 && dp.owner() == kLongValueOwner && dp.fits(row.size())) page = last;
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
    DataPage::initialise(**bytes, L, kLongValueOwner);
    // The previous page of this column is full as far as this transaction is concerned.
    if (it != current_.end() && maps) {
      auto free = allocator_.map(maps->free);
      if (free) (*free)->remove(it->second);
    }
  }
  current_[key] = page;
  auto bytes = pages_.modify(page, PageRole::LongValue);
  if (!bytes) return bytes.status();
  DataPage dp(**bytes, L);
  uint16_t row_no = dp.append(row);
  return RowPointer{page, static_cast<uint8_t>(row_no)};
}

Result<std::vector<uint8_t>> LongValueWriter::store(const TableDefinition& table, const ColumnLayout& column,
                                                    const std::vector<uint8_t>& content) {
  const JetFormat& L = pages_.layout();
  if (content.size() > kLongValueLengthMask)
    return Status::error(ErrorCode::InvalidArgument, "value for column " + column.info.name + " is too long");
  std::vector<uint8_t> header(12, 0);
  uint32_t length = static_cast<uint32_t>(content.size());
  if (content.size() <= kLongValueInlineLimit) {
    put32(header.data(), length | kLongValueInline);
    header.insert(header.end(), content.begin(), content.end());
    return header;
  }
  // One more than a row's worth of page space, less the pointer of each chained row.
  const size_t single = L.maxLongValueRowSize;
  if (content.size() <= single) {
    auto where = writeRow(table, column, content);
    if (!where) return where.status();
    put32(header.data(), length | kLongValueSingleRow);
    put32(header.data() + 4, where->stored());
    return header;
  }
  const size_t chunk = single - 4;
  size_t chunks = (content.size() + chunk - 1) / chunk;
  // Written last chunk first so each row can name the next.
  RowPointer next{0, 0};
  bool haveNext = false;
  for (size_t i = chunks; i-- > 0;) {
    size_t from = i * chunk;
    size_t to = std::min(content.size(), from + chunk);
    std::vector<uint8_t> row(4, 0);
    if (haveNext) put32(row.data(), next.stored());
    row.insert(row.end(), content.begin() + from, content.begin() + to);
    auto where = writeRow(table, column, row);
    if (!where) return where.status();
    next = *where;
    haveNext = true;
  }
  put32(header.data(), length);
  put32(header.data() + 4, next.stored());
  return header;
}

Result<std::vector<uint8_t>> readLongValue(PageTransaction& pages, const std::vector<uint8_t>& header) {
  const JetFormat& L = pages.layout();
  auto corrupt = [](const std::string& why) { return Status::error(ErrorCode::Corrupt, "long value: " + why); };
  if (header.size() < 12) return corrupt("header too short");
  uint32_t word = get32(header.data());
  uint32_t length = word & kLongValueLengthMask;
  if (word & kLongValueInline) {
    if (header.size() - 12 < length) return corrupt("inline data shorter than its length");
    return std::vector<uint8_t>(header.begin() + 12, header.begin() + 12 + length);
  }
  RowPointer where = RowPointer::fromStored(get32(header.data() + 4));
  auto rowBytes = [&](RowPointer p) -> Result<std::vector<uint8_t>> {
    if (p.page == 0 || p.page >= pages.pageCount()) return corrupt("points at page " + std::to_string(p.page));
    auto bytes = pages.read(p.page);
    if (!bytes) return bytes.status();
    std::vector<uint8_t> copy = **bytes;
    DataPage dp(copy, L);
    if (copy[0] != 0x01) return corrupt("points at a page that is not a data page");
    auto ext = dp.extent(p.row);
    if (!ext) return corrupt(ext.status().message());
    return std::vector<uint8_t>(copy.begin() + ext->first, copy.begin() + ext->second);
  };
  if (word & kLongValueSingleRow) {
    auto row = rowBytes(where);
    if (!row) return row.status();
    if (row->size() < length) return corrupt("row shorter than its length");
    row->resize(length);
    return std::move(*row);
  }
  std::vector<uint8_t> out;
  out.reserve(length);
  std::set<uint32_t> seen;
  while (out.size() < length) {
    if (!seen.insert(where.stored()).second) return corrupt("chain loops");
    auto row = rowBytes(where);
    if (!row) return row.status();
    if (row->size() < 4) return corrupt("chained row too short");
    size_t take = std::min(row->size() - 4, static_cast<size_t>(length) - out.size());
    out.insert(out.end(), row->begin() + 4, row->begin() + 4 + take);
    uint32_t next = get32(row->data());
    if (out.size() < length && next == 0) return corrupt("chain ends early");
    where = RowPointer::fromStored(next);
  }
  return out;
}

}  // namespace mdb::write
