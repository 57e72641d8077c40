// Usage maps as the writer edits them: an inline map keeps or moves its window, turns into a
// reference map when no window holds its pages, and the global map grows with the file.
#include <gtest/gtest.h>

#include <algorithm>

#include "mdb/internal/data_page.h"
#include "mdb/internal/database_header.h"
#include "mdb/internal/usage_map.h"
#include "mdb/write/page_allocator.h"
#include "mdb/write/usage_map_edit.h"

namespace mdb::write {

using internal::DataPage;

namespace {

// A file image: page 0 the header, page 1 holds the global map (pages 0-3 used, the rest of its window free),
// page 2 holds one empty inline table map. Jet 4 unless told.
std::vector<uint8_t> smallFile(uint32_t pages, const JetFormat& L = JetFormat::forJet4(true)) {
  std::vector<uint8_t> file(pages * L.pageSize, 0);
  std::span<uint8_t> page0(file.data(), L.pageSize);
  internal::DatabaseHeader{.version = L.version, .codePage = 1252, .sortOrder = 1033}.encode(page0);
  internal::DatabaseHeader::applyMask(L, page0);
  std::vector<uint8_t> p1(L.pageSize), p2(L.pageSize);
  DataPage::initialise(p1, L, 1);
  DataPage::initialise(p2, L, 0);
  const size_t mapRow = 5 + L.inlineMapBitmapBytes;
  std::vector<uint8_t> global(mapRow, 0xFF);
  global[0] = 0;
  put32(&global[1], 0);
  for (uint32_t p = 0; p < pages; ++p) global[5 + p / 8] &= static_cast<uint8_t>(~(1u << (p % 8)));
  DataPage(p1, L).append(global);
  DataPage(p1, L).append(std::vector<uint8_t>(mapRow, 0));
  DataPage(p2, L).append(std::vector<uint8_t>(mapRow, 0));
  std::copy(p1.begin(), p1.end(), file.begin() + L.pageSize);
  std::copy(p2.begin(), p2.end(), file.begin() + 2 * L.pageSize);
  return file;
}

std::set<uint32_t> reload(MemoryFileBackend& file, RowPointer where) {
  PageTransaction tx(file, JetFormat::forJet4(true));
  auto m = UsageMapEdit::load(tx, where);
  EXPECT_TRUE(m.isOk()) << m.status().message();
  return m ? std::set<uint32_t>(m->pages().begin(), m->pages().end()) : std::set<uint32_t>{};
}

TEST(UsageMap, InlineWindowMovesToHoldItsPagesThenTurnsIntoAReferenceMap) {
  MemoryFileBackend file(smallFile(4));
  const JetFormat& L = JetFormat::forJet4(true);
  RowPointer where{2, 0};
  {
    PageTransaction tx(file, L);
    auto m = UsageMapEdit::load(tx, where);
    ASSERT_TRUE(m.isOk());
    m->add(600);
    m->add(1000);
    ASSERT_TRUE(m->store(tx).isOk());
    EXPECT_FALSE(m->isReference());
    EXPECT_EQ(m->windowStart(), 600u);  // a multiple of 8 that holds both pages
    ASSERT_TRUE(tx.commit().isOk());
  }
  EXPECT_EQ(reload(file, where), (std::set<uint32_t>{600, 1000}));
  std::vector<uint32_t> bitmapPages;
  {
    PageTransaction tx(file, L);
    auto m = UsageMapEdit::load(tx, where);
    ASSERT_TRUE(m.isOk());
    m->add(3);  // 3..1000 spans more than one 512-page window
    ASSERT_TRUE(m->store(tx, &bitmapPages).isOk());
    EXPECT_TRUE(m->isReference());
    ASSERT_TRUE(tx.commit().isOk());
  }
  ASSERT_EQ(bitmapPages.size(), 1u);  // pages 3..1000 all lie in the first bitmap page's span
  EXPECT_EQ((*PageTransaction(file, L).read(bitmapPages[0]))->at(0), 0x05);
  EXPECT_EQ(reload(file, where), (std::set<uint32_t>{3, 600, 1000}));
  {
    PageTransaction tx(file, L);
    auto m = UsageMapEdit::load(tx, where);
    ASSERT_TRUE(m.isOk());
    m->remove(600);
    m->add(40000);  // past the first bitmap page's span of 32,736 pages
    ASSERT_TRUE(m->store(tx, &bitmapPages).isOk());
    ASSERT_TRUE(tx.commit().isOk());
  }
  EXPECT_EQ(bitmapPages.size(), 2u);
  EXPECT_EQ(reload(file, where), (std::set<uint32_t>{3, 1000, 40000}));
}

// A set bit for a page past the end of the file is damage in a structure's map, of no use to a
// reader in the global map (which marks those pages free), and kept by the writer so that the
// row goes back exactly as it came.
TEST(UsageMap, PagesPastTheEndAreRefusedDroppedOrKept) {
  using Map = internal::UsageMap;
  const JetFormat& L = JetFormat::forJet4(true);
  std::vector<uint8_t> image = smallFile(4);  // the global map marks pages 4..511 free
  std::vector<uint8_t> page1(image.begin() + L.pageSize, image.begin() + 2 * L.pageSize);
  auto ext = DataPage(page1, L).extent(0);
  ASSERT_TRUE(ext.isOk());
  const std::vector<uint8_t> row(page1.begin() + ext->first, page1.begin() + ext->second);
  auto channel = internal::PageChannel::open(std::make_unique<MemoryFileBackend>(image));
  ASSERT_TRUE(channel.isOk()) << channel.status().message();

  auto strict = Map::read(**channel, RowPointer{1, 0}, "global", Map::PastEnd::Corrupt);
  ASSERT_FALSE(strict.isOk());
  EXPECT_EQ(strict.status().code(), ErrorCode::Corrupt);
  EXPECT_NE(strict.status().message().find("page 4 past the end"), std::string::npos) << strict.status().message();

  auto dropped = Map::read(**channel, RowPointer{1, 0}, "global", Map::PastEnd::Drop);
  ASSERT_TRUE(dropped.isOk()) << dropped.status().message();
  EXPECT_TRUE(dropped->pages.empty());

  auto kept = Map::read(**channel, RowPointer{1, 0}, "global", Map::PastEnd::Keep);
  ASSERT_TRUE(kept.isOk()) << kept.status().message();
  ASSERT_EQ(kept->pages.size(), 508u);
  EXPECT_EQ(kept->pages.front(), 4u);
  EXPECT_EQ(kept->pages.back(), 511u);
  EXPECT_EQ(kept->encodeRow(), row);
}

TEST(UsageMap, GlobalMapGrowsWithTheFileAndMarksNewPagesUsed) {
  const JetFormat& L = JetFormat::forJet4(true);
  MemoryFileBackend file(smallFile(510));
  PageTransaction tx(file, L);
  PageAllocator alloc(tx);
  std::vector<uint32_t> fresh;
  for (int i = 0; i < 40; ++i) {
    auto p = alloc.newPage(PageRole::Data, {RowPointer{2, 0}});
    ASSERT_TRUE(p.isOk()) << p.status().message();
    fresh.push_back(*p);
  }
  ASSERT_TRUE(alloc.flush().isOk());
  ASSERT_TRUE(tx.commit().isOk());
  EXPECT_EQ(fresh.front(), 510u);
  EXPECT_EQ(fresh.back(), 549u);
  // Row 0 of page 1 now covers 576 pages (4-byte steps); 550..575 stay free.
  PageTransaction check(file, L);
  auto page1 = *check.read(1);
  DataPage dp(const_cast<std::vector<uint8_t>&>(*page1), L);
  auto ext = dp.extent(0);
  ASSERT_TRUE(ext.isOk());
  ASSERT_EQ(ext->second - ext->first, 5u + 72u);
  const uint8_t* bits = page1->data() + ext->first + 5;
  auto isFree = [&](uint32_t p) { return (bits[p / 8] >> (p % 8)) & 1; };
  for (uint32_t p = 0; p < 550; ++p) ASSERT_FALSE(isFree(p)) << p;
  for (uint32_t p = 550; p < 576; ++p) ASSERT_TRUE(isFree(p)) << p;
  // The second map on page 1 moved down intact.
  auto ext1 = dp.extent(1);
  ASSERT_TRUE(ext1.isOk());
  EXPECT_EQ(ext1->second - ext1->first, 69u);
  EXPECT_EQ(reload(file, RowPointer{2, 0}).size(), 40u);
}

// Page 1 of a Jet 3 file has room for a global map row of about 15,000 pages. A file growing past
// that keeps the row as long as the page allows and leaves the pages beyond outside the map (read
// as in use), instead of refusing the commit because the row no longer fits on page 1. A page
// given up out there cannot be marked free, so it is zeroed.
TEST(UsageMap, Jet3GlobalMapStopsAtPageOneAndPagesPastItStayInUse) {
  const JetFormat& L = JetFormat::forJet4(false);
  MemoryFileBackend file(smallFile(4, L));
  const uint32_t grown = 16000;  // more pages than a Jet 3 page 1 can map
  uint32_t lastPage = 0;
  {
    PageTransaction tx(file, L);
    PageAllocator alloc(tx);
    for (uint32_t i = 4; i < grown; ++i) {
      auto p = alloc.newPage(PageRole::Data, {});
      ASSERT_TRUE(p.isOk()) << p.status().message();
      lastPage = *p;
    }
    auto page = tx.modify(lastPage, PageRole::Data);
    ASSERT_TRUE(page.isOk());
    std::fill((*page)->begin(), (*page)->end(), 0xAB);
    ASSERT_TRUE(alloc.markFree(lastPage).isOk());
    ASSERT_TRUE(alloc.flush().isOk()) << "the global map must still fit on page 1";
    ASSERT_TRUE(tx.commit().isOk());
  }
  ASSERT_EQ(lastPage, grown - 1);
  PageTransaction check(file, L);
  std::vector<uint8_t> page1 = **check.read(1);
  DataPage dp(page1, L);
  auto ext = dp.extent(0);
  ASSERT_TRUE(ext.isOk());
  const uint32_t reach = (ext->second - ext->first - 5) * 8;
  EXPECT_LT(dp.roomToGrow(), 4u) << "the row grew as far as the page allows";
  EXPECT_GT(reach, 15000u);
  EXPECT_LT(reach, grown);
  const uint8_t* bits = page1.data() + ext->first + 5;
  for (uint32_t p = 0; p < reach; ++p) ASSERT_FALSE((bits[p / 8] >> (p % 8)) & 1) << "page " << p << " is in use";
  auto ext1 = dp.extent(1);
  ASSERT_TRUE(ext1.isOk());
  EXPECT_EQ(ext1->second - ext1->first, 5u + L.inlineMapBitmapBytes) << "the second map on page 1 is intact";
  const auto& freed = **check.read(lastPage);
  EXPECT_TRUE(std::all_of(freed.begin(), freed.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace mdb::write
