/*
 * Finds a table's data pages and the bytes of its rows. pages() supplies the page list, pageOfRun
 * serves its pages from a read-ahead buffer, and rowAt fetches a single row by id. resolve turns a
 * slot into row bytes, following overflow pointers where needed. Runs, single pages and overflow
 * pages have separate buffers, so following an overflow row doesn't overwrite the page it started
 * from.
 */
#include "mdb/internal/table_walk.h"

namespace mdb::internal {

namespace {
// An overflow row points at the row that holds the bytes; Access never chains them further, but a
// hostile file could, so a few hops are allowed and then the chain is reported.
constexpr int kMaxOverflowHops = 8;
// Pages read in one call during a scan: 32 Jet 4 pages are 128 KiB.
constexpr uint32_t kReadAheadPages = 32;
}  // namespace

// Keeps a plain pointer to the channel, so the database must outlive this object. The page list is
// not read until pages() is called.
TableWalk::TableWalk(const TableState& table)
    : channel_(table.database->channel.get()),
      tdefPage_(table.definition.firstPage),
      ownedPages_(table.definition.ownedPages),
      tableName_(table.entry.name),
      tableWhere_("table " + table.entry.name),
      overflowWhere_(tableWhere_ + " overflow") {}

// With the list supplied, pagesRead_ starts true and the usage map is not consulted. The message
// prefix uses the member tableName_ because the parameter has been moved from.
TableWalk::TableWalk(const PageChannel& channel, uint32_t tdefPage, std::string tableName, std::vector<uint32_t> pages)
    : channel_(&channel),
      tdefPage_(tdefPage),
      tableName_(std::move(tableName)),
      tableWhere_("table " + tableName_),
      overflowWhere_(tableWhere_ + " overflow"),
      pagesRead_(true),
      pages_(std::move(pages)) {}

// A failed read leaves pagesRead_ false, so a later call tries again. The pointer leads to this
// object's own list.
Result<const std::vector<uint32_t>*> TableWalk::pages() {
  if (!pagesRead_) {
    auto map = UsageMap::read(channel(), ownedPages_, tableWhere_);
    if (!map) return map.status();
    pages_ = std::move(map->pages);
    pagesRead_ = true;
  }
  return &pages_;
}

// Precondition: i is below pages.size(). The returned span points into runBuffer_ and is good only
// until another run is read.
Result<std::span<const uint8_t>> TableWalk::pageOfRun(const std::vector<uint32_t>& pages, size_t i) {
  const PageChannel& ch = channel();
  const uint32_t page = pages[i];
  const uint32_t pageSize = ch.pageSize();
  // Testing page < runFirst_ first keeps the unsigned subtraction from wrapping. For a run of 3
  // from page 40, page 42 is a hit and 43 starts a new run.
  if (runCount_ == 0 || page < runFirst_ || page - runFirst_ >= runCount_) {
    if (!ch.isValidPage(page)) {
      MDB_TRY(ch.readPage(page, pageBuffer_));  // reports the bad page number as a single read does
    }
    // Extends the run while listed pages are consecutive: 10, 11, 12, 20 gives a count of 3.
    uint32_t count = 1;
    while (count < kReadAheadPages && i + count < pages.size() && pages[i + count] == page + count &&
           ch.isValidPage(page + count))
      ++count;
    // Cleared before the read so that a failure can't leave the old run marked as present in a
    // buffer that may have changed.
    runCount_ = 0;
    MDB_TRY(ch.readPages(page, count, runBuffer_));
    runFirst_ = page;
    runCount_ = count;
  }
  return std::span<const uint8_t>(runBuffer_.data() + size_t{page - runFirst_} * pageSize, pageSize);
}

// An ok status with live false means a deleted row. body is set only when an overflow pointer was
// followed, so callers preset it to the row's own id.
Status TableWalk::resolve(const DataPage& page, uint16_t slotIndex, ByteView& row, bool& live, RowId& body) {
  auto slot = page.slot(slotIndex);
  if (!slot) return slot.status();
  live = false;
  if (slot->deleted) return Status::ok();
  if (!slot->overflow) {
    row = slot->bytes;
    live = true;
    return Status::ok();
  }
  const PageChannel& ch = channel();
  ByteView pointer = slot->bytes;
  for (int hop = 0; hop < kMaxOverflowHops; ++hop) {
    std::string here = where(page.number()) + " row " + std::to_string(slotIndex);
    if (pointer.size() < 4) return ch.corrupt(here, "overflow row shorter than its pointer");
    // The target is copied out before the next readPage: after the first hop, pointer lies in the
    // very buffer that call refills.
    RowPointer target = RowPointer::fromStored(pointer.u32Unchecked(0));
    if (target.page == 0 || !ch.isValidPage(target.page))
      return ch.corrupt(here, "overflow row points at page " + std::to_string(target.page) + " outside the file");
    MDB_TRY(ch.readPage(target.page, overflowBuffer_));
    auto targetPage = DataPage::parse(ch, target.page, overflowBuffer_, overflowWhere_);
    if (!targetPage) return targetPage.status();
    if (target.row >= targetPage->rowCount())
      return ch.corrupt(where(target.page), "overflow target row " + std::to_string(target.row) + " does not exist");
    auto t = targetPage->slot(target.row);
    if (!t) return t.status();
    if (!t->overflow || t->deleted) {
      // The target carries the deleted flag so scans skip it where it lies; its bytes are live here.
      row = t->bytes;
      live = true;
      body = RowId{target.page, target.row};
      return Status::ok();
    }
    pointer = t->bytes;
  }
  return ch.corrupt(where(page.number()) + " row " + std::to_string(slotIndex), "overflow rows form a chain or cycle");
}

// The bytes lie in pageBuffer_ or, for an overflow row, in overflowBuffer_, so a later rowAt can
// invalidate them.
Result<ByteView> TableWalk::rowAt(RowId id) {
  const PageChannel& ch = channel();
  if (!ch.isValidPage(id.page)) return ch.corrupt(where(id.page), "page number past the end of the file");
  MDB_TRY(ch.readPage(id.page, pageBuffer_));
  auto page = DataPage::parse(ch, id.page, pageBuffer_, tableWhere_);
  if (!page) return page.status();
  // An id naming another table's page or a slot past the end is NotFound, not corruption.
  if (page->owner() != tdefPage_ || id.slot >= page->rowCount())
    return Status::error(ErrorCode::NotFound, ch.fileName() + ": " + where(id.page) + ": no row " +
                                                  std::to_string(id.slot) + " of this table");
  ByteView row;
  bool live = false;
  RowId body = id;
  MDB_TRY(resolve(*page, id.slot, row, live, body));
  if (!live)
    return Status::error(ErrorCode::NotFound,
                         ch.fileName() + ": " + where(id.page) + ": row " + std::to_string(id.slot) + " is deleted");
  return row;
}

}  // namespace mdb::internal
