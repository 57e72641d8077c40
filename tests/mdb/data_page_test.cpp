// The one data page type: what the writer's edits leave on a page is what the reader's parse sees,
// slot by slot, on both page sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "mdb/internal/data_page.h"

namespace {

using namespace mdb::internal;

// A file of two pages: a page 0 that names the version, and the data page under test.
std::unique_ptr<PageChannel> channelOver(const JetFormat& f, const std::vector<uint8_t>& page) {
  std::vector<uint8_t> img(2 * f.pageSize, 0);
  std::memcpy(&img[4], "Standard Jet DB", 15);
  img[f.headerVersionOffset] = f.isJet4() ? 1 : 0;
  std::copy(page.begin(), page.end(), img.begin() + f.pageSize);
  auto channel = PageChannel::open(std::make_unique<mdb::MemoryFileBackend>(img, "page.mdb", false));
  EXPECT_TRUE(channel) << channel.status().message();
  return std::move(*channel);
}

std::vector<uint8_t> filled(size_t n, uint8_t first) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}

TEST(DataPage, EditsReadBackThroughTheReadersParse) {
  for (const JetFormat* f : {&JetFormat::jet3(), &JetFormat::jet4()}) {
    SCOPED_TRACE(f->name);
    std::vector<uint8_t> bytes(f->pageSize);
    DataPage::initialise(bytes, *f, 7);
    DataPage page(bytes, *f);
    std::vector<std::vector<uint8_t>> rows = {filled(5, 1), {}, filled(300, 50), filled(1, 9)};
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(page.append(rows[i]), i);
    page.setFlags(1, kRowDeletedFlag);
    page.setFlags(3, kRowOverflowFlag);
    // A row grows and another shrinks; the rows stored below each move and keep their numbers.
    rows[2] = filled(400, 3);
    ASSERT_TRUE(page.resizeRow(2, rows[2]));
    rows[0] = filled(2, 200);
    ASSERT_TRUE(page.resizeRow(0, rows[0]));

    size_t stored = 0;
    for (const auto& r : rows) stored += r.size();
    const size_t freeBytes = f->pageSize - f->dataPageRowTableOffset - 2 * rows.size() - stored;
    EXPECT_EQ(page.freeSpace(), freeBytes) << "rows stay packed against the page end";
    EXPECT_EQ(page.roomToGrow(), freeBytes);

    auto channel = channelOver(*f, bytes);
    std::vector<uint8_t> read;
    ASSERT_TRUE(channel->readPage(1, read));
    auto parsed = DataPage::parse(*channel, 1, read, "table T");
    ASSERT_TRUE(parsed) << parsed.status().message();
    EXPECT_EQ(parsed->rowCount(), rows.size());
    EXPECT_EQ(parsed->owner(), 7u);
    EXPECT_EQ(parsed->freeSpace(), freeBytes);
    for (uint16_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(i);
      auto slot = parsed->slot(i);
      ASSERT_TRUE(slot) << slot.status().message();
      EXPECT_EQ(std::vector<uint8_t>(slot->bytes.data(), slot->bytes.data() + slot->bytes.size()), rows[i]);
      EXPECT_EQ(slot->deleted, i == 1);
      EXPECT_EQ(slot->overflow, i == 3);
      auto extent = page.extent(i);
      ASSERT_TRUE(extent);
      EXPECT_EQ(*extent, std::make_pair(uint32_t{slot->start}, uint32_t{slot->end}));
      ByteView plain;
      EXPECT_EQ(parsed->plainRow(i, plain), i == 0 || i == 2) << "flagged rows leave the fast path";
      if (i == 0 || i == 2) {
        EXPECT_EQ(plain.data(), slot->bytes.data());
      }
    }
  }
}

TEST(DataPage, FitsUpToTheLastByteAndTheRowLimit) {
  for (const JetFormat* f : {&JetFormat::jet3(), &JetFormat::jet4()}) {
    SCOPED_TRACE(f->name);
    std::vector<uint8_t> bytes(f->pageSize);
    DataPage::initialise(bytes, *f, 7);
    DataPage page(bytes, *f);
    page.append(filled(100, 0));
    // A new row costs its bytes and its two-byte offset entry.
    const size_t room = page.freeSpace();
    EXPECT_TRUE(page.fits(room - 2));
    EXPECT_FALSE(page.fits(room - 1));
    // Growing a row past the free bytes is refused and leaves the page as it was.
    const std::vector<uint8_t> before = bytes;
    mdb::Status grown = page.resizeRow(0, filled(100 + room + 1, 0));
    EXPECT_EQ(grown.code(), mdb::ErrorCode::Refused);
    EXPECT_EQ(bytes, before);
    // Row numbers are one byte: a page with room left still takes no row past the limit.
    while (page.rowCount() < f->maxRowsPerPage) page.append({});
    EXPECT_FALSE(page.fits(0));
  }
}

}  // namespace
