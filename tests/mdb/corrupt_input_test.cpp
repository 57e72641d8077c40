// Damaged files give one clear error naming the file, the table and the page; never a crash, a
// hang or unbounded memory. Each case damages an in-memory copy of an Access-made file.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

#include "fixture_files.h"
#include "mdb/database.h"
#include "mdb/internal/jet_format.h"

namespace {

using Image = std::vector<uint8_t>;
using mdb::internal::JetFormat;

// Writes the lowest byte first whatever the host's byte order: 0x00FFFFF0 is stored as F0 FF FF
// 00. The caller must keep at + 3 inside the image.
void put32(Image& img, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) img[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Each byte is widened before its shift, since shifting a promoted int by 24 could reach the sign
// bit.
uint32_t get32(const Image& img, size_t at) {
  return uint32_t(img[at]) | uint32_t(img[at + 1]) << 8 | uint32_t(img[at + 2]) << 16 | uint32_t(img[at + 3]) << 24;
}
uint16_t get16(const Image& img, size_t at) { return static_cast<uint16_t>(img[at] | img[at + 1] << 8); }

// Takes the image by value, so a caller that passes a variable keeps its own copy. The name is the
// one that error messages quote.
mdb::Result<std::unique_ptr<mdb::Database>> openImage(Image img, const std::string& name) {
  return mdb::Database::open(std::make_unique<mdb::MemoryFileBackend>(std::move(img), name, false));
}

// Opens the image and reads every row of every table; returns the first error met.
mdb::Status readEverything(Image img, const std::string& name) {
  auto db = openImage(std::move(img), name);
  if (!db) return db.status();
  for (const auto& t : (*db)->tableNames(true)) {
    auto table = (*db)->table(t);
    if (!table) return table.status();
    // Opening the file and the table is not enough to meet all damage: a looping long-value chain,
    // for one, shows only when the rows are read.
    auto rows = table->read();
    if (!rows) return rows.status();
  }
  return mdb::Status::ok();
}

// One way to spoil a sample file. The edit changes the image in place and is given the file's
// format and the page where Table1's definition starts.
struct Damage {
  const char* what;
  const char* file;
  std::function<void(Image&, const JetFormat&, uint32_t tdefPage)> apply;
  std::vector<std::string> messageParts;  // each must appear in the error
};

// Looks the page up in the undamaged file on disk, so the answer does not depend on what was done
// to the image. Gives 0 when the file or the table cannot be opened.
uint32_t tablePage(const std::string& file, const char* table) {
  auto db = mdb::Database::open(file);
  if (!db) return 0;
  auto t = (*db)->table(table);
  return t ? t->definitionPage() : 0;
}

TEST(CorruptInput, DamageGivesAnErrorNamingFileTableAndPage) {
  SKIP_WITHOUT_FIXTURES();
  const std::vector<Damage> cases = {
      {"owned-pages map on a page past the end",
       "V2000/testV2000.mdb",
       [](Image& img, const JetFormat& f, uint32_t tdef) {
         // The field is a row pointer, with the page in the upper 24 bits and the row in the low
         // byte, so this names row 0 of page 8388607.
         put32(img, size_t{tdef} * f.pageSize + f.tdefOwnedPagesMapOffset, 0x7FFFFF00u);
       },
       {"mem-testV2000.mdb", "table Table1", "page"}},
      {"definition continued on a page past the end",
       "V1997/testV1997.mdb",
       [](Image& img, const JetFormat& f, uint32_t tdef) {
         // 0x00FFFFF0 is 16777200, the page number the message must quote.
         put32(img, size_t{tdef} * f.pageSize + f.tdefNextPageOffset, 0x00FFFFF0u);
       },
       {"mem-testV1997.mdb", "table Table1", "page 16777200"}},
      {"definition continued on itself",
       "V2000/testV2000.mdb",
       [](Image& img, const JetFormat& f, uint32_t tdef) {
         // The definition's next page is the definition itself, so a reader that only followed the
         // links would never finish.
         put32(img, size_t{tdef} * f.pageSize + f.tdefNextPageOffset, tdef);
       },
       {"table Table1", "cycle"}},
      {"column count larger than the definition",
       "V2000/testV2000.mdb",
       [](Image& img, const JetFormat& f, uint32_t tdef) {
         // The two bytes, low one first, make 0x7FFF, a count of 32767 columns.
         img[size_t{tdef} * f.pageSize + f.tdefColumnCountOffset] = 0xFF;
         img[size_t{tdef} * f.pageSize + f.tdefColumnCountOffset + 1] = 0x7F;
       },
       {"table Table1", "definition"}},
      {"a column numbered past the null mask",
       "V2000/testV2000.mdb",
       [](Image& img, const JetFormat& f, uint32_t tdef) {
         // The maximum drops to 1 while the column definitions keep their numbers, so a column's
         // number no longer fits under it.
         img[size_t{tdef} * f.pageSize + f.tdefMaxColumnsOffset] = 1;
         img[size_t{tdef} * f.pageSize + f.tdefMaxColumnsOffset + 1] = 0;
       },
       {"table Table1", "number past the column count"}},
      {"a variable column past the offset table",
       "V1997/testV1997.mdb",
       [](Image& img, const JetFormat& f, uint32_t tdef) {
         // The count of variable columns becomes 0, though the definitions still give such columns
         // a slot.
         img[size_t{tdef} * f.pageSize + f.tdefVarColumnsOffset] = 0;
         img[size_t{tdef} * f.pageSize + f.tdefVarColumnsOffset + 1] = 0;
       },
       {"mem-testV1997.mdb", "table Table1", "variable slot past"}},
      {"unknown usage map type",
       "V2000/testV2000.mdb",
       [](Image& img, const JetFormat& f, uint32_t tdef) {
         // Follows the pointer to the map's row: 0x0301, for example, is row 1 of page 3.
         uint32_t ptr = get32(img, size_t{tdef} * f.pageSize + f.tdefOwnedPagesMapOffset);
         size_t page = size_t{ptr >> 8} * f.pageSize;
         // Each row has a two-byte entry in the page's row table. The mask drops the top three
         // bits, which are not part of the offset.
         uint16_t start = get16(img, page + f.dataPageRowTableOffset + 2 * (ptr & 0xFF)) & 0x1FFF;
         // The first byte of a usage map is its type, so the message must name type 7.
         img[page + start] = 0x07;
       },
       {"table Table1", "usage map type 7"}},
      {"catalog definition page is not one",
       "V2000/testV2000.mdb",
       [](Image& img, const JetFormat& f, uint32_t) { img[2 * f.pageSize] = 0x01; },
       {"mem-testV2000.mdb", "MSysObjects", "page 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = mdbtest::fixture(c.file);
    // The file is read afresh for each case, so one case's damage never carries into the next.
    Image img = mdbtest::readBytes(path);
    const JetFormat& f = img[0x14] == 0 ? JetFormat::jet3() : JetFormat::jet4();
    c.apply(img, f, tablePage(path, "Table1"));
    // Keeps what follows the slash, so "V2000/testV2000.mdb" becomes "mem-testV2000.mdb". The
    // prefix is in no path on disk, so finding it shows that the error quotes the name given to
    // the backend.
    std::string name = "mem-" + std::string(c.file).substr(std::string(c.file).find('/') + 1);
    mdb::Status s = readEverything(img, name);
    ASSERT_FALSE(s) << "damage went unnoticed";
    EXPECT_NE(s.code(), mdb::ErrorCode::Ok);
    for (const auto& part : c.messageParts) EXPECT_NE(s.message().find(part), std::string::npos) << s.message();
    EXPECT_EQ(s.message().find('\n'), std::string::npos) << "one line";
  }
}

// What Access leaves in a sound file is noted (see fixture_read_test); damage of the same look
// that Access never leaves is still a problem: a user table's or the catalog's count, and pages of
// a live table that its map no longer lists.
TEST(CorruptInput, TheCheckStillReportsDamageBesideWhatAccessLeaves) {
  SKIP_WITHOUT_FIXTURES();
  // Raises only the stored row count and leaves the rows alone, so the two disagree by exactly
  // one.
  auto bumpCount = [](Image& img, const JetFormat& f, uint32_t tdef) {
    size_t at = size_t{tdef} * f.pageSize + f.tdefRowCountOffset;
    put32(img, at, get32(img, at) + 1);
  };
  // The catalog case ignores the page it is handed and uses 2, where the catalog's own definition
  // lies.
  const std::vector<Damage> cases = {
      {"a user table counts a row more than it holds",
       "V1997/testV1997.mdb",
       bumpCount,
       {"table Table1: the definition counts"}},
      {"the catalog counts a row more than it holds",
       "V2000/testV2000.mdb",
       [&](Image& img, const JetFormat& f, uint32_t) { bumpCount(img, f, 2); },
       {"table MSysObjects: the definition counts"}},
      {"a live table's data pages dropped from its map",
       "V1997/testV1997.mdb",
       [](Image& img, const JetFormat& f, uint32_t tdef) {
         // The owned-pages map is an inline map (type 0, start page, bitmap): clear its bitmap.
         uint32_t ptr = get32(img, size_t{tdef} * f.pageSize + f.tdefOwnedPagesMapOffset);
         size_t page = size_t{ptr >> 8} * f.pageSize;
         uint8_t row = ptr & 0xFF;
         size_t start = get16(img, page + f.dataPageRowTableOffset + 2 * row) & 0x1FFF;
         // Rows are packed from the page's end downwards, so row 0 ends at the page end and any
         // other row ends where the row numbered one lower starts.
         size_t end = row == 0 ? f.pageSize : get16(img, page + f.dataPageRowTableOffset + 2 * (row - 1)) & 0x1FFF;
         // A failure here returns from the lambda only; the loop below still goes on with the
         // image.
         ASSERT_EQ(img[page + start], 0);
         // The first five bytes, one of type and four of start page, stay as they are, so the map
         // remains well formed but lists no pages.
         std::fill(img.begin() + static_cast<long>(page + start + 5), img.begin() + static_cast<long>(page + end), 0);
       },
       {"belongs to nothing and is not marked free"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = mdbtest::fixture(c.file);
    Image img = mdbtest::readBytes(path);
    const JetFormat& f = img[0x14] == 0 ? JetFormat::jet3() : JetFormat::jet4();
    c.apply(img, f, tablePage(path, "Table1"));
    auto db = openImage(img, "damaged.mdb");
    // Unlike the damage in the test above, this must not stop the file from opening; it has to
    // show up in the check's report.
    ASSERT_TRUE(db) << db.status().message();
    auto report = (*db)->check();
    ASSERT_TRUE(report) << report.status().message();
    for (const auto& part : c.messageParts) {
      bool found = false;
      // The text may be in any of the problems, and other problems beside it do not matter.
      for (const auto& p : report->problems) found |= p.find(part) != std::string::npos;
      EXPECT_TRUE(found) << "no problem containing: " << part;
    }
  }
}

TEST(CorruptInput, TruncatedFilesAreErrors) {
  SKIP_WITHOUT_FIXTURES();
  for (const char* file : {"V1997/testV1997.mdb", "V2000/testV2000.mdb"}) {
    SCOPED_TRACE(file);
    Image whole = mdbtest::readBytes(mdbtest::fixture(file));
    uint32_t pageSize = whole[0x14] == 0 ? 2048 : 4096;
    // The cuts fall on and around page boundaries: nothing, part of page 0, one byte short of it,
    // page 0 alone, two pages (which leaves out the catalog on page 2), part of a fourth page, and
    // eight pages. Each sample must be longer than eight pages for the last cut to remove
    // anything.
    for (size_t size : {size_t{0}, size_t{100}, size_t{pageSize - 1}, size_t{pageSize}, size_t{2 * pageSize},
                        size_t{3 * pageSize + 17}, size_t{8 * pageSize}}) {
      SCOPED_TRACE(size);
      Image cut(whole.begin(), whole.begin() + static_cast<long>(size));
      mdb::Status s = readEverything(cut, "cut.mdb");
      EXPECT_FALSE(s) << "a file cut to " << size << " bytes read whole";
      EXPECT_NE(s.message().find("cut.mdb"), std::string::npos) << s.message();
    }
  }
}

// Points every long-value row's next pointer at itself: a chained Memo then loops on its first row.
TEST(CorruptInput, CyclicLongValueChainIsAnError) {
  SKIP_WITHOUT_FIXTURES();
  Image img = mdbtest::readBytes(mdbtest::fixture("V2000/test2V2000.mdb"));
  const JetFormat& f = JetFormat::jet4();
  size_t pages = img.size() / f.pageSize;
  int patched = 0;
  // Starts at 1 because page 0 is the file header and holds no rows.
  for (size_t p = 1; p < pages; ++p) {
    size_t base = p * f.pageSize;
    // A long-value page is a data page that carries a marker where other data pages name the table
    // owning them.
    if (img[base] != mdb::internal::kPageData ||
        get32(img, base + f.dataPageOwnerOffset) != mdb::internal::kLongValuePageMarker)
      continue;
    uint16_t rows = get16(img, base + f.dataPageRowCountOffset);
    for (uint16_t r = 0; r < rows; ++r) {
      uint16_t start = get16(img, base + f.dataPageRowTableOffset + 2 * r) & 0x1FFF;
      // A row that starts in the page's last three bytes has no room for a four-byte pointer, and
      // writing one would spill past the page.
      if (size_t{start} + 4 > f.pageSize) continue;
      // The row's own address in pointer form: row 2 of page 5 is 0x502.
      put32(img, base + start, static_cast<uint32_t>(p << 8 | r));
      ++patched;
    }
  }
  // Without a patched row the sample would be undamaged and the rest would prove nothing.
  ASSERT_GT(patched, 0);
  auto db = openImage(img, "lval.mdb");
  ASSERT_TRUE(db) << db.status().message();
  auto table = (*db)->table("MSP_PROJECTS");
  ASSERT_TRUE(table);
  auto rows = table->read();
  ASSERT_FALSE(rows);
  EXPECT_NE(rows.status().message().find("cycle"), std::string::npos) << rows.status().message();
  EXPECT_NE(rows.status().message().find("table MSP_PROJECTS"), std::string::npos) << rows.status().message();
  // The check must outlive the damage that stops a read: it still returns a report, with the loop
  // among its problems.
  auto report = (*db)->check();
  ASSERT_TRUE(report);
  EXPECT_FALSE(report->problems.empty());
}

// Points every overflow row at itself.
TEST(CorruptInput, CyclicOverflowRowIsAnError) {
  SKIP_WITHOUT_FIXTURES();
  Image img = mdbtest::readBytes(mdbtest::fixture("V2000/overflowTestV2000.mdb"));
  const JetFormat& f = JetFormat::jet4();
  uint32_t tdef = tablePage(mdbtest::fixture("V2000/overflowTestV2000.mdb"), "Table1");
  int patched = 0;
  for (size_t p = 1; p < img.size() / f.pageSize; ++p) {
    size_t base = p * f.pageSize;
    // Only data pages owned by Table1 are touched, so the error can be expected to name that
    // table.
    if (img[base] != mdb::internal::kPageData || get32(img, base + f.dataPageOwnerOffset) != tdef) continue;
    uint16_t rows = get16(img, base + f.dataPageRowCountOffset);
    for (uint16_t r = 0; r < rows; ++r) {
      uint16_t entry = get16(img, base + f.dataPageRowTableOffset + 2 * r);
      // Takes entries with bit 0x4000 set and 0x8000 clear: 0x4123 is patched at offset 0x123,
      // while 0xC123 and 0x0123 are passed over.
      if ((entry & 0xC000) != 0x4000) continue;
      // An overflow row holds a pointer to where its data lies; this one now leads back to the
      // same slot.
      put32(img, base + (entry & 0x1FFF), static_cast<uint32_t>(p << 8 | r));
      ++patched;
    }
  }
  ASSERT_GT(patched, 0) << "the sample has overflow rows";
  mdb::Status s = readEverything(img, "overflow.mdb");
  ASSERT_FALSE(s);
  EXPECT_NE(s.message().find("overflow"), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("table Table1, page"), std::string::npos) << s.message();
}

}  // namespace
