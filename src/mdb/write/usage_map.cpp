/*
 * Turns usage map rows into page sets and back. A table map is decoded completely on load, edited
 * in memory, and encoded again on store in whichever row form can hold it. The global map instead
 * remembers only its row's shape and two lists of pending changes, then rereads the row on store
 * and patches single bits. Storing a table map can allocate bitmap pages, so the global map has to
 * be stored after the table maps for those pages to be recorded.
 */
#include "mdb/write/usage_map.h"

#include <algorithm>
#include <string>

#include "mdb/internal/data_page.h"

namespace mdb::write {

using internal::DataPage;

namespace {

Status corrupt(PageTransaction& pages, RowPointer where, const std::string& why) {
  return Status::error(ErrorCode::Corrupt, pages.file().name() + ": usage map at page " + std::to_string(where.page) +
                                               " row " + std::to_string(where.row) + ": " + why);
}

struct MapRow {
  std::vector<uint8_t> bytes;
};

// Returns a copy of the row, at least 5 bytes long: the type byte plus one 32-bit value. Both load
// functions rely on that minimum when they read the value at byte 1 without a check of their own.
Result<MapRow> readMapRow(PageTransaction& pages, RowPointer where) {
  auto page = pages.read(where.page);
  if (!page) return page.status();
  std::vector<uint8_t> copy = **page;
  if (copy[0] != 0x01) return corrupt(pages, where, "its page is not a data page");
  DataPage dp(copy, pages.layout());
  auto ext = dp.extent(where.row);
  if (!ext) return corrupt(pages, where, ext.status().message());
  auto [s, e] = *ext;
  if (e - s < 5) return corrupt(pages, where, "the row is too short");
  return MapRow{std::vector<uint8_t>(copy.begin() + s, copy.begin() + e)};
}

// A row of unchanged length is overwritten where it lies; any other length goes through resizeRow.
// A global map that has just grown takes the second path.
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

// Bits run from the lowest upward within each byte: with offset 5, index 13 is bit 5 (mask 0x20)
// of byte 6.
void setBit(std::vector<uint8_t>& bits, size_t offset, uint32_t index, bool on) {
  uint8_t& b = bits[offset + index / 8];
  uint8_t m = static_cast<uint8_t>(1u << (index % 8));
  b = on ? (b | m) : (b & ~m);
}

}  // namespace

Result<UsageMap> UsageMap::load(PageTransaction& pages, RowPointer where) {
  auto row = readMapRow(pages, where);
  if (!row) return row.status();
  const auto& b = row->bytes;
  const JetFormat& L = pages.layout();
  UsageMap m;
  m.where_ = where;
  m.rowLength_ = static_cast<uint32_t>(b.size());
  if (b[0] == 0x00) {
    m.start_ = get32(&b[1]);
    m.bitmapBytes_ = static_cast<uint32_t>(b.size() - 5);
    // With a start page of 64, bit 3 of bitmap byte 2 stands for page 64 + 16 + 3 = 83.
    for (uint32_t i = 0; i < m.bitmapBytes_; ++i)
      for (int k = 0; k < 8; ++k)
        if (b[5 + i] >> k & 1) m.pages_.insert(m.start_ + 8 * i + k);
  } else if (b[0] == 0x01) {
    m.reference_ = true;
    uint32_t span = L.referenceMapPageBits;
    for (size_t i = 1; i + 4 <= b.size(); i += 4) {
      uint32_t mp = get32(&b[i]);
      m.mapPages_.push_back(mp);
      // The zero was already recorded in mapPages_, because a pointer's position decides which
      // span it covers.
      if (mp == 0) continue;
      auto page = pages.read(mp);
      if (!page) return page.status();
      const auto& p = **page;
      if (p[0] != 0x05) return corrupt(pages, where, "bitmap page " + std::to_string(mp) + " has the wrong type");
      // The third pointer sits at byte 9, so its slot is (9 - 1) / 4 = 2 and its pages begin at 2
      // * span. Bits start after the bitmap page's 4-byte header.
      uint32_t base = static_cast<uint32_t>((i - 1) / 4) * span;
      for (uint32_t j = 4; j < L.pageSize; ++j)
        if (p[j])
          for (int k = 0; k < 8; ++k)
            if (p[j] >> k & 1) m.pages_.insert(base + (j - 4) * 8 + k);
    }
  } else {
    return corrupt(pages, where, "unknown map type " + std::to_string(b[0]));
  }
  return m;
}

Status UsageMap::store(PageTransaction& pages, std::vector<uint32_t>* allocatedMapPages) {
  if (!changed_) return Status::ok();
  const JetFormat& L = pages.layout();
  // Built from zeros, so pages removed from the set need no clearing of their own.
  std::vector<uint8_t> row(rowLength_, 0);
  if (!reference_) {
    uint32_t window = bitmapBytes_ * 8;
    // The set is ordered, so checking its smallest and largest page covers those between. An empty
    // set fits anywhere and keeps the current start.
    bool fitsWindow = pages_.empty() || (*pages_.begin() >= start_ && *pages_.rbegin() < start_ + window);
    if (!fitsWindow && !pages_.empty()) {
      // For a 512-page window and pages 1003 to 1100, the start becomes 1000 and the end 1512,
      // which fits. Were the largest page 1600, the row would be promoted below.
      uint32_t newStart = *pages_.begin() & ~7u;
      if (*pages_.rbegin() < newStart + window) {
        start_ = newStart;
        fitsWindow = true;
      }
    }
    if (fitsWindow) {
      row[0] = 0x00;
      put32(&row[1], start_);
      for (uint32_t p : pages_) setBit(row, 5, p - start_, true);
      changed_ = false;
      return writeMapRow(pages, where_, row);
    }
    // Promote: the same row now lists bitmap pages.
    if (rowLength_ < 5) return corrupt(pages, where_, "row too short to hold a reference map");
    reference_ = true;
    // The row keeps its length, which fixes the number of pointers: 69 bytes give (69 - 1) / 4 =
    // 17 slots, all empty at first.
    mapPages_.assign((rowLength_ - 1) / 4, 0);
  }
  uint32_t span = L.referenceMapPageBits;
  std::map<uint32_t, std::vector<uint8_t>> bitmaps;
  // Sorting every page into its slot first means an unreachable page is refused before any bitmap
  // page is allocated or modified.
  for (uint32_t p : pages_) {
    uint32_t slot = p / span;
    if (slot >= mapPages_.size())
      return Status::error(ErrorCode::Refused, pages.file().name() + ": page " + std::to_string(p) +
                                                   " lies beyond what a reference usage map can describe");
    auto& bm = bitmaps[slot];
    if (bm.empty()) bm.assign(L.pageSize, 0);
    setBit(bm, 4, p % span, true);
  }
  for (uint32_t slot = 0; slot < mapPages_.size(); ++slot) {
    auto it = bitmaps.find(slot);
    // Only a slot with neither a bitmap page nor pages to record is skipped. One that has lost all
    // its pages keeps its bitmap page, rewritten as empty.
    if (mapPages_[slot] == 0 && it == bitmaps.end()) continue;
    if (mapPages_[slot] == 0) {
      auto np = pages.allocate(PageRole::UsageMap);
      if (!np) return np.status();
      mapPages_[slot] = *np;
      if (allocatedMapPages) allocatedMapPages->push_back(*np);
    }
    auto page = pages.modify(mapPages_[slot], PageRole::UsageMap);
    if (!page) return page.status();
    auto& p = **page;
    if (it != bitmaps.end()) p = it->second;
    else std::fill(p.begin(), p.end(), 0);
    // The header goes in last because both branches above overwrite the whole page; load rejects a
    // bitmap page whose first byte is not 0x05.
    p[0] = 0x05;
    p[1] = 0x01;
  }
  row[0] = 0x01;
  for (uint32_t slot = 0; slot < mapPages_.size(); ++slot) put32(&row[1 + 4 * slot], mapPages_[slot]);
  changed_ = false;
  return writeMapRow(pages, where_, row);
}

Result<GlobalUsageMap> GlobalUsageMap::load(PageTransaction& pages) {
  auto row = readMapRow(pages, RowPointer{1, 0});
  if (!row) return row.status();
  GlobalUsageMap g;
  const auto& b = row->bytes;
  if (b[0] == 0x01) {
    g.reference_ = true;
  } else if (b[0] == 0x00) {
    g.start_ = get32(&b[1]);
    g.bitmapBytes_ = static_cast<uint32_t>(b.size() - 5);
  } else {
    return corrupt(pages, RowPointer{1, 0}, "unknown global map type");
  }
  return g;
}

Status GlobalUsageMap::store(PageTransaction& pages) {
  if (used_.empty() && freed_.empty()) return Status::ok();
  auto row = readMapRow(pages, RowPointer{1, 0});
  if (!row) return row.status();
  auto b = row->bytes;
  const JetFormat& L = pages.layout();
  // The row itself is not written back here, since only bits in existing bitmap pages change and
  // the pointers stay the same.
  if (reference_) {
    // Bitmap pages cover fixed spans; a page past every allocated bitmap page stays outside
    // the map, which Access reads as "in use" — the safe side.
    uint32_t span = L.referenceMapPageBits;
    for (uint32_t p : used_) {
      uint32_t slot = p / span;
      // Slot n's pointer ends at byte 5 + 4n, so a 69-byte row holds slots 0 to 16 and slot 17 is
      // passed over.
      if (1 + 4 * slot + 4 > b.size()) continue;
      uint32_t mp = get32(&b[1 + 4 * slot]);
      if (mp == 0) continue;
      auto page = pages.modify(mp, PageRole::UsageMap);
      if (!page) return page.status();
      setBit(**page, 4, p % span, false);
    }
    for (uint32_t p : freed_) {
      uint32_t slot = p / span;
      if (1 + 4 * slot + 4 > b.size()) continue;
      uint32_t mp = get32(&b[1 + 4 * slot]);
      if (mp == 0) continue;
      auto page = pages.modify(mp, PageRole::UsageMap);
      if (!page) return page.status();
      setBit(**page, 4, p % span, true);
    }
    used_.clear();
    freed_.clear();
    return Status::ok();
  }
  uint32_t maxPage = used_.empty() ? 0 : *used_.rbegin();
  // Covering page p takes p + 1 pages, and a used page may lie past the current page count.
  uint32_t total = std::max(pages.pageCount(), maxPage + 1);
  if (total > start_ + bitmapBytes_ * 8) {
    // Grow the row in steps of 4 bytes (32 pages), as Access does, marking the new pages free;
    // but only as far as page 1 has room for it. A Jet 3 page 1 holds about 16,000 pages' worth
    // (a 33 MB file, some 400,000 short rows), a Jet 4 one about 32,000. Pages past the row's
    // reach stay outside the map, which reads as "in use": never handed out as free, the safe
    // side; the file only loses the reuse of pages freed out there.
    auto page1 = pages.read(1);
    if (!page1) return page1.status();
    std::vector<uint8_t> copy = **page1;
    uint32_t room = DataPage(copy, L).roomToGrow();
    // From start 0, a total of 1000 pages rounds up to 32 groups of 32, or 128 bytes. With a
    // 64-byte bitmap and room for 10 more, the reach is 74 rounded down to 72, so the row grows to
    // 72 bytes. The inner max keeps that rounding from shrinking a bitmap.
    uint32_t needBytes = ((total - start_ + 31) / 32) * 4;
    uint32_t reachBytes = (bitmapBytes_ + room) / 4 * 4;
    needBytes = std::min(needBytes, std::max(reachBytes, bitmapBytes_));
    if (needBytes > bitmapBytes_) {
      // New bits start as free; the used pages among them are cleared below, which is why growth
      // comes first.
      b.resize(5 + needBytes, 0xFF);
      bitmapBytes_ = needBytes;
    }
  }
  const uint32_t reach = start_ + bitmapBytes_ * 8;
  for (uint32_t p : used_)
    if (p >= start_ && p < reach) setBit(b, 5, p - start_, false);
  // markUsed and markFree keep the two sets disjoint, so this pass cannot undo the one above. A
  // page outside the map and past the page count is dropped, as there is nothing to zero.
  for (uint32_t p : freed_) {
    if (p >= start_ && p < reach) {
      setBit(b, 5, p - start_, true);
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
  return writeMapRow(pages, RowPointer{1, 0}, b);
}

}  // namespace mdb::write
