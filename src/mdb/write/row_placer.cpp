/*
 * Works on page images held by the transaction: callers ask roomOn first, turn to startPage when
 * no page suits, and call append last, which itself does not check for room.
 */
#include "mdb/write/row_placer.h"

#include "mdb/internal/data_page.h"

namespace mdb::write {

using internal::DataPage;

Result<RowPlacer::Room> RowPlacer::roomOn(uint32_t page, uint32_t owner, size_t length) {
  Room room;
  // Page 0 or a number past the end is an answer, not an error: all three flags stay false.
  if (page == 0 || page >= pages_.pageCount()) return room;
  auto bytes = pages_.read(page);
  if (!bytes) return bytes.status();
  const JetFormat& L = pages_.layout();
  const DataPage dp = DataPage::view(**bytes, L);
  if ((**bytes)[0] != internal::kPageData || dp.owner() != owner) return room;
  room.ours = true;
  room.fits = dp.fits(length);
  // Independent of length: with 100 bytes free and row slots left, a 200-byte row does not fit,
  // yet the page is not nearly full.
  room.nearlyFull = dp.freeSpace() < 64 || dp.rowCount() >= L.maxRowsPerPage;
  return room;
}

Result<uint32_t> RowPlacer::startPage(PageRole role, uint32_t owner, const std::vector<RowPointer>& ownerMaps) {
  auto page = allocator_.newPage(role, ownerMaps);
  if (!page) return page.status();
  auto bytes = pages_.modify(*page, role);
  if (!bytes) return bytes.status();
  DataPage::initialise(**bytes, pages_.layout(), owner);
  return *page;
}

Result<RowPointer> RowPlacer::append(uint32_t page, PageRole role, std::span<const uint8_t> row, uint16_t flags) {
  auto bytes = pages_.modify(page, role);
  if (!bytes) return bytes.status();
  DataPage dp(**bytes, pages_.layout());
  uint16_t rowNo = dp.append(row);
  if (flags) dp.setFlags(rowNo, flags);
  // The cast keeps eight bits, so row numbers must stay below 256.
  return RowPointer{page, static_cast<uint8_t>(rowNo)};
}

}  // namespace mdb::write
