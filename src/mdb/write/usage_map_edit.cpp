#include "mdb/write/usage_map_edit.h"

#include <algorithm>
#include <string>

#include "mdb/internal/data_page.h"
#include "mdb/internal/page_channel.h"

namespace mdb::write {

using internal::DataPage;

namespace {

constexpr RowPointer kGlobalMap{1, 0};

// The one map reader, over the pages as this transaction sees them. Set bits for pages past the
// end are kept as read, so a map goes back into its row exactly as it came.
Result<internal::UsageMap> readMap(PageTransaction& pages, RowPointer where) {
  auto channel = pages.channel();
  if (!channel) return channel.status();
  return internal::UsageMap::read(**channel, where, "", internal::UsageMap::PastEnd::Keep);
}

Status writeMapRow(PageTransaction& pages, RowPointer where, const std::vector<uint8_t>& row) {
  auto page = pages.modify(where.page, PageRole::UsageMap);
  if (!page) return page.status();
  DataPage dp(**page, pages.layout());
  auto ext = dp.extent(where.row);
  if (!ext) return ext.status();
  auto [s, e] = *ext;
  if (e - s == row.size()) {
    std::copy(row.begin(), row.end(), (*page)->begin() + s);
    return Status::ok();
  }
  return dp.resizeRow(where.row, row);
}

}  // namespace

Result<UsageMapEdit> UsageMapEdit::load(PageTransaction& pages, RowPointer where) {
  auto map = readMap(pages, where);
  if (!map) return map.status();
  UsageMapEdit m;
  m.map_ = std::move(*map);
  return m;
}

Status UsageMapEdit::store(PageTransaction& pages, std::vector<uint32_t>* allocatedMapPages) {
  if (!changed_) return Status::ok();
  const JetFormat& L = pages.layout();
  if (!isReference()) {
    if (map_.fitsInline()) {
      changed_ = false;
      return writeMapRow(pages, map_.location, map_.encodeRow());
    }
    map_.promote(L);  // the same row now lists bitmap pages
  }
  const uint64_t reach = uint64_t{map_.bitmapPages.size()} * L.referenceMapPageBits;
  if (!map_.pages.empty() && map_.pages.back() >= reach)
    return Status::error(ErrorCode::Refused,
                         pages.file().name() + ": page " +
                             std::to_string(*std::lower_bound(map_.pages.begin(), map_.pages.end(), reach)) +
                             " lies beyond what a reference usage map can describe");
  for (size_t slot = 0; slot < map_.bitmapPages.size(); ++slot) {
    uint32_t& bitmapPage = map_.bitmapPages[slot];
    if (bitmapPage == 0) {
      if (!map_.spanHasPages(L, slot)) continue;
      auto np = pages.allocate(PageRole::UsageMap);
      if (!np) return np.status();
      bitmapPage = *np;
      if (allocatedMapPages) allocatedMapPages->push_back(*np);
    }
    auto page = pages.modify(bitmapPage, PageRole::UsageMap);
    if (!page) return page.status();
    map_.encodeBitmapPage(L, slot, **page);
  }
  changed_ = false;
  return writeMapRow(pages, map_.location, map_.encodeRow());
}

Result<GlobalUsageMap> GlobalUsageMap::load(PageTransaction& pages) {
  auto map = readMap(pages, kGlobalMap);
  if (!map) return map.status();
  GlobalUsageMap g;
  g.map_ = std::move(*map);
  return g;
}

Status GlobalUsageMap::store(PageTransaction& pages) {
  if (used_.empty() && freed_.empty()) return Status::ok();
  if (map_.kind == internal::UsageMap::Kind::Reference) return storeReference(pages);
  MDB_TRY(grow(pages));
  const uint32_t start = map_.inlineStart;
  for (uint32_t p : used_) map_.remove(p);
  for (uint32_t p : freed_) {
    if (p >= start && p - start < map_.coveredPages) {
      map_.add(p);
    } else if (p < pages.pageCount()) {
      // The map cannot say this page is free; zeroed, it holds nothing a reader could mistake
      // for a live structure, and it stays out of use.
      auto freed = pages.modify(p, PageRole::Data);
      if (!freed) return freed.status();
      std::fill((*freed)->begin(), (*freed)->end(), 0);
    }
  }
  used_.clear();
  freed_.clear();
  return writeMapRow(pages, kGlobalMap, map_.encodeRow());
}

Status GlobalUsageMap::storeReference(PageTransaction& pages) {
  // Bitmap pages cover fixed spans; a page past every allocated bitmap page stays outside the
  // map, which Access reads as "in use" — the safe side.
  const JetFormat& L = pages.layout();
  std::set<size_t> touched;
  auto edit = [&](uint32_t p, bool free) {
    size_t slot = p / L.referenceMapPageBits;
    if (slot >= map_.bitmapPages.size() || map_.bitmapPages[slot] == 0) return;
    free ? map_.add(p) : map_.remove(p);
    touched.insert(slot);
  };
  for (uint32_t p : used_) edit(p, false);
  for (uint32_t p : freed_) edit(p, true);
  for (size_t slot : touched) {
    auto page = pages.modify(map_.bitmapPages[slot], PageRole::UsageMap);
    if (!page) return page.status();
    map_.encodeBitmapPage(L, slot, **page);
  }
  used_.clear();
  freed_.clear();
  return Status::ok();
}

Status GlobalUsageMap::grow(PageTransaction& pages) {
  uint32_t maxPage = used_.empty() ? 0 : *used_.rbegin();
  uint32_t total = std::max(pages.pageCount(), maxPage + 1);
  const uint32_t start = map_.inlineStart;
  const uint32_t bitmapBytes = map_.coveredPages / 8;
  if (total <= start + map_.coveredPages) return Status::ok();
  // Grow the row in steps of 4 bytes (32 pages), as Access does, marking the new pages free;
  // but only as far as page 1 has room for it. A Jet 3 page 1 holds about 16,000 pages' worth
  // (a 33 MB file, some 400,000 short rows), a Jet 4 one about 32,000. Pages past the row's
  // reach stay outside the map, which reads as "in use": never handed out as free, the safe
  // side; the file only loses the reuse of pages freed out there.
  auto page1 = pages.read(1);
  if (!page1) return page1.status();
  uint32_t room = DataPage::view(**page1, pages.layout()).roomToGrow();
  uint32_t needBytes = ((total - start + 31) / 32) * 4;
  uint32_t reachBytes = (bitmapBytes + room) / 4 * 4;
  needBytes = std::min(needBytes, std::max(reachBytes, bitmapBytes));
  if (needBytes <= bitmapBytes) return Status::ok();
  for (uint32_t p = start + map_.coveredPages; p < start + needBytes * 8; ++p) map_.pages.push_back(p);
  map_.coveredPages = needBytes * 8;
  map_.rowLength += needBytes - bitmapBytes;
  return Status::ok();
}

}  // namespace mdb::write
