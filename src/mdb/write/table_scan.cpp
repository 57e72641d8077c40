#include "mdb/write/table_scan.h"

#include <string>
#include <vector>

#include "mdb/write/data_page.h"

namespace mdb::write {

Result<std::vector<uint8_t>> rowBytes(PageTransaction& pages, RowPointer where) {
  if (where.page == 0 || where.page >= pages.pageCount())
    return Status::error(ErrorCode::Corrupt, pages.file().name() + ": row pointer to page " + std::to_string(where.page));
  auto bytes = pages.read(where.page);
  if (!bytes) return bytes.status();
  std::vector<uint8_t>& page = const_cast<std::vector<uint8_t>&>(**bytes);  // DataPage is used read-only here
  DataPage dp(page, pages.layout());
  auto ext = dp.extent(where.row);
  if (!ext)
    return Status::error(ErrorCode::Corrupt, pages.file().name() + ": page " + std::to_string(where.page) + ": " +
                                                 ext.status().message());
  return std::vector<uint8_t>(page.begin() + ext->first, page.begin() + ext->second);
}

Status scanTable(PageTransaction& pages, PageAllocator& allocator, const TableLayout& table,
                 const std::function<bool(const RowLocation&, std::span<const uint8_t>)>& visit) {
  auto owned = allocator.map(table.ownedMap);
  if (!owned) return owned.status();
  std::vector<uint32_t> list((*owned)->pages().begin(), (*owned)->pages().end());
  for (uint32_t pageNo : list) {
    if (pageNo >= pages.pageCount()) continue;
    auto bytes = pages.read(pageNo);
    if (!bytes) return bytes.status();
    std::vector<uint8_t> page = **bytes;  // a copy: visit may change the transaction's pages
    if (page[0] != 0x01 || get32(&page[4]) != table.tdefPage) continue;
    DataPage dp(page, pages.layout());
    for (uint16_t row = 0; row < dp.rowCount(); ++row) {
      uint16_t e = dp.entry(row);
      if (e & kRowDeleted) continue;
      auto ext = dp.extent(row);
      if (!ext)
        return Status::error(ErrorCode::Corrupt, pages.file().name() + ": page " + std::to_string(pageNo) + ": " +
                                                     ext.status().message());
      RowLocation loc{RowPointer{pageNo, static_cast<uint8_t>(row)}, RowPointer{pageNo, static_cast<uint8_t>(row)}};
      std::span<const uint8_t> body(page.data() + ext->first, ext->second - ext->first);
      std::vector<uint8_t> target;
      if (e & kRowOverflow) {
        if (body.size() < 4) return Status::error(ErrorCode::Corrupt, pages.file().name() + ": short overflow row");
        loc.body = RowPointer::fromStored(get32(body.data()));
        auto t = rowBytes(pages, loc.body);
        if (!t) return t.status();
        target = std::move(*t);
        body = target;
      }
      if (!visit(loc, body)) return Status::ok();
    }
  }
  return Status::ok();
}

}  // namespace mdb::write
