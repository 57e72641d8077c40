// Index pages as Access wrote them: reading a page and writing it back from its entries must give
// Access's bytes again (header, free space, shared prefix, node marker, entry mask, entries). This
// pins the page layout and the prefix rule to real files: Access writes prefix 0 while the entries
// fit whole, else the common prefix of the first and last keys.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture_files.h"
#include "mdb/index/index_page.h"

namespace mdbindextest {
namespace {

using mdb::index::IndexPage;
using mdb::index::IndexPageLayout;

TEST(IndexPage, EveryAccessIndexPageIsWrittenBackByteForByte) {
  SKIP_WITHOUT_FIXTURES();
  size_t pages = 0, compressed = 0, nodes = 0;
  for (const std::string& path : mdbtest::fixtureFiles()) {
    SCOPED_TRACE(path);
    const std::vector<uint8_t> file = mdbtest::readBytes(path);
    const IndexPageLayout& layout = file.at(0x14) == 0 ? mdb::internal::JetFormat::jet3().indexPage
                                                       : mdb::internal::JetFormat::jet4().indexPage;
    for (size_t n = 1; (n + 1) * layout.pageSize <= file.size(); ++n) {
      std::span<const uint8_t> original(file.data() + n * layout.pageSize, layout.pageSize);
      if ((original[0] != 0x03 && original[0] != 0x04) || original[1] != 0x01) continue;
      auto page = IndexPage::parse(layout, static_cast<uint32_t>(n), original, path);
      ASSERT_TRUE(page.isOk()) << page.status().message();
      std::vector<uint8_t> written;
      page->serialize(layout, written);
      // Compare up to the end of the stored entries; Access leaves old bytes after them.
      const size_t used = layout.usableBytes() - (original[2] | original[3] << 8);
      const size_t end = layout.firstEntryOffset + used;
      ASSERT_TRUE(std::equal(original.begin(), original.begin() + end, written.begin()))
          << "page " << n << " differs at byte "
          << (std::mismatch(original.begin(), original.begin() + end, written.begin()).first - original.begin());
      ++pages;
      if (page->prefixLength(layout) > 0) ++compressed;
      if (!page->leaf) ++nodes;
    }
  }
  std::printf("index pages written back: %zu (%zu node pages, %zu with a shared prefix)\n", pages, nodes, compressed);
  EXPECT_GT(pages, 300u);
  EXPECT_GT(compressed, 5u);
  EXPECT_GT(nodes, 5u);
}

TEST(IndexPage, EntriesKeepKeyThenRowOrder) {
  using mdb::index::compareLeafForms;
  const mdb::Bytes a = {0x7F, 0x10, 0, 0, 5, 1};        // key 7F 10, row 5:1
  const mdb::Bytes b = {0x7F, 0x10, 0, 0, 5, 2};        // same key, later row
  const mdb::Bytes c = {0x7F, 0x10, 0x00, 0, 0, 1, 0};  // longer key 7F 10 00: after any row of 7F 10
  const mdb::Bytes d = {0x7F, 0x11, 0, 0, 0, 0};
  EXPECT_LT(compareLeafForms(a, b), 0);
  EXPECT_LT(compareLeafForms(b, c), 0);
  EXPECT_LT(compareLeafForms(c, d), 0);
  EXPECT_EQ(compareLeafForms(a, a), 0);
  EXPECT_GT(compareLeafForms(d, a), 0);
}

TEST(IndexPage, CorruptMasksAreErrors) {
  const IndexPageLayout& layout = mdb::internal::JetFormat::jet4().indexPage;
  std::vector<uint8_t> page(layout.pageSize, 0);
  page[0] = 0x04;
  page[1] = 0x01;
  struct Case {
    const char* what;
    size_t maskBit;
    uint16_t prefix;
  } cases[] = {
      {"entry shorter than its row pointer", 3, 0},
      {"entry mask past the usable area", layout.usableBytes() + 1, 0},
      {"prefix longer than the first entry", 5, 9},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> p = page;
    p[layout.maskOffset + c.maskBit / 8] |= uint8_t(1u << (c.maskBit % 8));
    p[layout.prefixOffset] = static_cast<uint8_t>(c.prefix);
    auto parsed = IndexPage::parse(layout, 7, p, "sample");
    EXPECT_FALSE(parsed.isOk()) << c.what;
    if (!parsed.isOk()) {
      EXPECT_EQ(parsed.status().code(), mdb::ErrorCode::Corrupt) << c.what;
      EXPECT_NE(parsed.status().message().find("index page 7"), std::string::npos) << parsed.status().message();
    }
  }
}

}  // namespace
}  // namespace mdbindextest
