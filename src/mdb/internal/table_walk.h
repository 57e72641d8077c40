// Walks a table's live rows in the store's order: data pages in the order the table's
// owned-pages usage map lists them, rows in slot order; deleted rows skipped, overflow rows
// followed to where their bytes really are. The one walk of the reader and the writer: the pages
// come through a PageChannel, over the file for the reader and over a transaction's view of the
// file for the writer (which then sees its own uncommitted rows).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "mdb/internal/data_page.h"
#include "mdb/internal/database_state.h"
#include "mdb/internal/usage_map.h"
#include "mdb/read_request.h"

namespace mdb::internal {

class TableWalk {
 public:
  // An open table of the reader: its pages are those its owned-pages map lists.
  explicit TableWalk(const TableState& table);
  // Any table whose definition is at tdefPage, over pages seen through channel, in this order
  // (the caller read the owned-pages map). tableName is for messages.
  TableWalk(const PageChannel& channel, uint32_t tdefPage, std::string tableName, std::vector<uint32_t> pages);

  // The table's data pages in store order (read once, on first use).
  Result<const std::vector<uint32_t>*> pages();

  // Calls visit(RowId, ByteView row) for every live row until visit returns false. visit returns
  // bool; a Status it wants to raise goes through `stop`. The row bytes stay valid until the next
  // row is visited.
  template <typename Visit>
  Status forEachRow(Visit&& visit) {
    return walk([&](RowId id, RowId, ByteView row) { return visit(id, row); });
  }
  // The same with where the bytes are: visit(RowId slot, RowId body, ByteView row); body differs
  // from the slot for an overflow row (a rewrite or delete must change both).
  template <typename Visit>
  Status forEachRowWithBody(Visit&& visit) {
    return walk(visit);
  }

  // The bytes of one live row by its id (following an overflow pointer).
  Result<ByteView> rowAt(RowId id);

  // "file: table T, page P" prefix material for messages.
  std::string where(uint32_t page) const {
    std::string out;
    where(page, out);
    return out;
  }
  // The same into out, reusing its storage (a scan calls it on every page).
  void where(uint32_t page, std::string& out) const {
    out.assign(tableWhere_).append(", page ").append(std::to_string(page));
  }
  const PageChannel& channel() const { return *channel_; }

 private:
  template <typename Visit>
  Status walk(Visit&& visit);

  // The bytes of pages[i], read ahead with the consecutive pages after it (the usage map lists a
  // table's pages in ascending order, and most of them lie side by side).
  Result<std::span<const uint8_t>> pageOfRun(const std::vector<uint32_t>& pages, size_t i);

  // Resolves a slot of a page already parsed into `page`: false in `live` for deleted rows; body
  // says where the bytes are.
  Status resolve(const DataPage& page, uint16_t slot, ByteView& row, bool& live, RowId& body);

  const PageChannel* channel_;
  uint32_t tdefPage_ = 0;
  RowPointer ownedPages_;  // the owned-pages map, when pages_ is still to be read
  std::string tableName_;
  std::string tableWhere_;     // "table NAME", for messages
  std::string overflowWhere_;  // "table NAME overflow"
  bool pagesRead_ = false;
  std::vector<uint32_t> pages_;
  std::vector<uint8_t> pageBuffer_;
  std::vector<uint8_t> overflowBuffer_;
  std::vector<uint8_t> runBuffer_;  // pages runFirst_ .. runFirst_ + runCount_ - 1
  uint32_t runFirst_ = 0;
  uint32_t runCount_ = 0;
};

template <typename Visit>
Status TableWalk::walk(Visit&& visit) {
  auto list = pages();
  if (!list) return list.status();
  const PageChannel& ch = channel();
  const std::vector<uint32_t>& pageList = **list;
  for (size_t i = 0; i < pageList.size(); ++i) {
    const uint32_t pageNumber = pageList[i];
    auto bytes = pageOfRun(pageList, i);
    if (!bytes) return bytes.status();
    // The owned-pages map lists only this table's data pages; a page that has become something
    // else (freed, reused) holds none of its rows.
    if ((*bytes)[0] != kPageData) continue;
    auto page = DataPage::parse(ch, pageNumber, *bytes, tableWhere_);
    if (!page) return page.status();
    if (page->owner() != tdefPage_) continue;
    for (uint16_t s = 0; s < page->rowCount(); ++s) {
      ByteView row;
      if (page->plainRow(s, row)) {
        if (!visit(RowId{pageNumber, s}, RowId{pageNumber, s}, row)) return Status::ok();
        continue;
      }
      bool live = false;
      RowId body{pageNumber, s};
      MDB_TRY(resolve(*page, s, row, live, body));
      if (!live) continue;
      if (!visit(RowId{pageNumber, s}, body, row)) return Status::ok();
    }
  }
  return Status::ok();
}

}  // namespace mdb::internal
