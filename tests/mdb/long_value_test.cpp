// The one long-value type: every value it encodes, in each of the three forms and at the sizes
// where one form gives way to the next, reads back whole through the same type.
#include <gtest/gtest.h>

#include <cstring>

#include "mdb/internal/data_page.h"
#include "mdb/internal/long_value.h"

namespace {

using namespace mdb::internal;

// LVAL pages filled the simple way: the current page until a row no longer fits, then a new one.
struct LvalPages {
  const JetFormat& f;
  std::vector<std::vector<uint8_t>> pages;  // pages[0] is the header page

  // Builds the smallest header page the channel will open: the signature text at byte 4 and the
  // version byte, 1 for Jet 4 and 0 for Jet 3. All other bytes stay zero.
  explicit LvalPages(const JetFormat& format) : f(format), pages(1, std::vector<uint8_t>(format.pageSize, 0)) {
    std::memcpy(&pages[0][4], "Standard Jet DB", 15);
    pages[0][f.headerVersionOffset] = f.isJet4() ? 1 : 0;
  }
  // The size test comes first so that the header page is never taken for a data page. The page
  // number returned is the index in pages, which holds in the file image too because channel()
  // joins the pages in that order.
  mdb::Result<RowPointer> place(std::span<const uint8_t> row) {
    if (pages.size() == 1 || !DataPage(pages.back(), f).fits(row.size())) {
      pages.emplace_back(f.pageSize);
      DataPage::initialise(pages.back(), f, kLongValuePageMarker);
    }
    DataPage page(pages.back(), f);
    return RowPointer{static_cast<uint32_t>(pages.size() - 1), static_cast<uint8_t>(page.append(row))};
  }
  // The image is a copy, so call this only after every row has been placed.
  std::unique_ptr<PageChannel> channel() const {
    std::vector<uint8_t> img;
    for (const auto& p : pages) img.insert(img.end(), p.begin(), p.end());
    auto channel = PageChannel::open(std::make_unique<mdb::MemoryFileBackend>(img, "lval.mdb", false));
    EXPECT_TRUE(channel) << channel.status().message();
    return std::move(*channel);
  }
};

TEST(LongValue, EveryFormReadsBackWhole) {
  constexpr size_t kInlineLimit = 64;
  for (const JetFormat* f : {&JetFormat::jet3(), &JetFormat::jet4()}) {
    // A row in a chain carries four bytes less content than a row standing alone. That is why 3 *
    // chunk bytes fill exactly three rows and one byte more needs a fourth.
    const size_t row = f->maxLongValueRowSize, chunk = row - 4;
    struct Case {
      size_t size;
      LongValue::Form form;
      uint32_t rows;
    };
    const std::vector<Case> cases = {
        {0, LongValue::Form::Inline, 0},
        {kInlineLimit, LongValue::Form::Inline, 0},
        {kInlineLimit + 1, LongValue::Form::SingleRow, 1},
        {row, LongValue::Form::SingleRow, 1},
        {row + 1, LongValue::Form::Chain, 2},
        {3 * chunk, LongValue::Form::Chain, 3},
        {3 * chunk + 1, LongValue::Form::Chain, 4},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(f->name) + " value of " + std::to_string(c.size) + " bytes");
      std::vector<uint8_t> content(c.size);
      // Neighbouring bytes differ by 7 modulo 256, so a byte lost or repeated where two rows meet
      // shifts the rest and shows in the comparison.
      for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7 + c.size);
      LvalPages pages(*f);
      auto field = LongValue::encode(*f, content, kInlineLimit, [&](auto r) { return pages.place(r); });
      ASSERT_TRUE(field) << field.status().message();
      // Only the inline form keeps content in the field itself: 64 bytes add 64 to its size, while
      // 65 bytes leave just the fixed part.
      EXPECT_EQ(field->size(), LongValue::kFieldSize + (c.form == LongValue::Form::Inline ? c.size : 0));

      auto channel = pages.channel();
      LongValue reader(*channel, "table T, column M");
      std::vector<uint8_t> out;
      mdb::Status read = reader.read(ByteView(*field), out);
      ASSERT_TRUE(read) << read.message();
      EXPECT_EQ(out, content);
      EXPECT_EQ(reader.lastForm(), c.form);
      EXPECT_EQ(reader.rowsFollowed(), c.rows);
    }
  }
}

TEST(LongValue, AFailedPlacementIsTheEncodersError) {
  const JetFormat& f = JetFormat::jet4();
  // Twice the largest single row needs three chain rows, as each holds four bytes less. Failing
  // the second therefore leaves a third that the encoder must not try to place.
  std::vector<uint8_t> content(f.maxLongValueRowSize * 2);
  int placed = 0;
  auto field = LongValue::encode(f, content, 64, [&](std::span<const uint8_t>) -> mdb::Result<RowPointer> {
    if (++placed == 2) return mdb::Status::error(mdb::ErrorCode::Io, "disk full");
    // No page is ever read in this test, so any pointer will do for the row that succeeds.
    return RowPointer{5, 0};
  });
  ASSERT_FALSE(field);
  EXPECT_EQ(field.status().code(), mdb::ErrorCode::Io);
  EXPECT_EQ(placed, 2) << "no row is placed after a failure";
}

}  // namespace
