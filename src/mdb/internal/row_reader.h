// Walks a table's live rows in the store's order: data pages in the order the table's
// owned-pages usage map lists them, rows in slot order; deleted rows skipped, overflow rows
// followed to where their bytes really are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mdb/internal/data_page.h"
#include "mdb/internal/database_state.h"
#include "mdb/internal/usage_map.h"
#include "mdb/table.h"

namespace mdb::internal {

class RowReader {
 public:
  explicit RowReader(const TableState& table);

  // The table's data pages in store order (read once, on first use).
  Result<const std::vector<uint32_t>*> pages();

  // Calls visit(RowId, ByteView row) for every live row until visit returns false. visit returns
  // bool; a Status it wants to raise goes through `stop`. The row bytes stay valid until the next
  // row is visited.
  template <typename Visit>
  Status forEachRow(Visit&& visit);

  // The bytes of one live row by its id (following an overflow pointer).
  Result<ByteView> rowAt(RowId id);

  // "file: table T, page P" prefix material for messages.
  std::string where(uint32_t page) const { return "table " + table_.entry.name + ", page " + std::to_string(page); }
  const PageChannel& channel() const { return *table_.database->channel; }

 private:
  // Resolves a slot of a page already parsed into `page`: false in `live` for deleted rows.
  Status resolve(const DataPage& page, uint16_t slot, ByteView& row, bool& live);

  const TableState& table_;
  std::string tableWhere_;     // "table NAME", for messages
  std::string overflowWhere_;  // "table NAME overflow"
  bool pagesRead_ = false;
  std::vector<uint32_t> pages_;
  std::vector<uint8_t> pageBuffer_;
  std::vector<uint8_t> overflowBuffer_;
};

template <typename Visit>
Status RowReader::forEachRow(Visit&& visit) {
  auto list = pages();
  if (!list) return list.status();
  const PageChannel& ch = channel();
  for (uint32_t pageNumber : **list) {
    MDB_TRY(ch.readPage(pageNumber, pageBuffer_));
    // The owned-pages map lists only this table's data pages; a page that has become something
    // else (freed, reused) holds none of its rows.
    if (pageBuffer_[0] != kPageData) continue;
    auto page = DataPage::parse(ch, pageNumber, pageBuffer_, tableWhere_);
    if (!page) return page.status();
    if (page->owner() != table_.definition.firstPage) continue;
    for (uint16_t s = 0; s < page->rowCount(); ++s) {
      ByteView row;
      if (page->plainRow(s, row)) {
        if (!visit(RowId{pageNumber, s}, row)) return Status::ok();
        continue;
      }
      bool live = false;
      MDB_TRY(resolve(*page, s, row, live));
      if (!live) continue;
      if (!visit(RowId{pageNumber, s}, row)) return Status::ok();
    }
  }
  return Status::ok();
}

}  // namespace mdb::internal
