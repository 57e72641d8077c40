// Row layout: exact bytes where the format leaves no choice, Access's own rows re-encoded byte
// for byte, and round trips across the Jet 3 jump-table boundaries.
#include <gtest/gtest.h>

#include <filesystem>

#include "mdb/database_writer.h"
#include "mdb/internal/database_header.h"
#include "mdb/write/catalog_rows.h"
#include "mdb/write/table_scan.h"
#include "mdb/write/transaction_view.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

// Builds a definition with variable-length columns only, so an encoded row is the column count,
// the values and the trailer. Number and varIndex are both i, which lets a test read an offset's
// index as a column index.
TableDefinition varTextTable(int columns, bool jet4) {
  TableDefinition t;
  t.maxColumns = static_cast<uint16_t>(columns);
  t.varColumns = static_cast<uint16_t>(columns);
  for (int i = 0; i < columns; ++i) {
    ColumnLayout c;
    c.info.name = "c" + std::to_string(i);
    c.info.type = ColumnType::Binary;
    c.info.number = static_cast<uint16_t>(i);
    c.varIndex = static_cast<uint16_t>(i);
    c.flags = 0x02;
    // The declared length does not limit RowCodec: tests below encode values of 300 and 600 bytes
    // in these columns.
    c.info.length = 255;
    t.columns.push_back(c);
  }
  (void)jet4;
  return t;
}

TEST(RowCodec, Jet3JumpTableMarksTheFirstOffsetPast256) {
  const JetFormat& L = JetFormat::forJet4(false);
  TableDefinition t = varTextTable(3, false);
  // A new RawRow holds nulls. Column 2 is never set, so it takes no data, its offset equals the
  // end of data, and its bit in the null mask stays clear.
  RawRow row(3);
  row[0] = RawField{false, std::vector<uint8_t>(300, 0x41)};
  row[1] = RawField{false, std::vector<uint8_t>(10, 0x42)};
  auto bytes = RowCodec::encode(L, t, row);
  ASSERT_TRUE(bytes.isOk()) << bytes.status().message();
  // count, 310 data bytes, then EOD 311-256, offsets var2 (=EOD), var1 (301-256), var0 (1),
  // one jump entry naming offset index 1, the var count and the null mask (columns 0 and 1).
  ASSERT_EQ(bytes->size(), 318u);
  // The size check above makes this safe to slice: 1 count byte + 310 data bytes + 7 trailer bytes
  // = 318. The trailer stores offsets from the last column back to the first.
  std::vector<uint8_t> tail(bytes->end() - 7, bytes->end());
  EXPECT_EQ(tail, (std::vector<uint8_t>{55, 55, 45, 1, 1, 3, 0x03}));
  EXPECT_EQ((*bytes)[0], 3);
}

// One encode and decode case, with a column for each entry in `sizes`. Size 0 is an empty value,
// which must stay distinct from null. A padTo of 0 asks for the row's natural length.
struct RoundTrip {
  bool jet4;
  std::vector<int> sizes;  // -1 = null
  size_t padTo;
};

class RowCodecRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RowCodecRoundTrip, DecodesWhatItEncoded) {
  const RoundTrip& c = GetParam();
  const JetFormat& L = JetFormat::forJet4(c.jet4);
  TableDefinition t = varTextTable(static_cast<int>(c.sizes.size()), c.jet4);
  RawRow row(c.sizes.size());
  for (size_t i = 0; i < c.sizes.size(); ++i) {
    if (c.sizes[i] >= 0) {
      row[i].isNull = false;
      // Each column starts 31 higher than the one before and counts up modulo 256, so an offset
      // wrong by one byte yields different content instead of passing unnoticed.
      for (int k = 0; k < c.sizes[i]; ++k) row[i].bytes.push_back(static_cast<uint8_t>(i * 31 + k));
    }
  }
  auto bytes = RowCodec::encode(L, t, row, c.padTo);
  ASSERT_TRUE(bytes.isOk()) << bytes.status().message();
  if (c.padTo) {
    EXPECT_EQ(bytes->size(), c.padTo);
  }
  auto back = RowCodec::decode(L, t, *bytes);
  ASSERT_TRUE(back.isOk()) << back.status().message();
  for (size_t i = 0; i < c.sizes.size(); ++i) {
    // The flag is compared apart from the bytes because a null and an empty value both come back
    // with no bytes.
    EXPECT_EQ((*back)[i].isNull, row[i].isNull) << "column " << i;
    EXPECT_EQ((*back)[i].bytes, row[i].bytes) << "column " << i;
  }
}

// Data starts at offset 1 in Jet 3. {200, 100} therefore ends at 301, while {255, 255, 255, 255,
// 5} has offsets 1, 256, 511, 766, 1021 and ends at 1026, passing 256, 512, 768 and 1024. {-1,
// 600} ends at 601, so a single value passes both 256 and 512. The Jet 4 cases use two-byte
// offsets and need no jump table.
INSTANTIATE_TEST_SUITE_P(Cases, RowCodecRoundTrip,
                         ::testing::Values(RoundTrip{false, {10, -1, 20}, 0},
                                           RoundTrip{false, {200, 100}, 0},               // EOD just past 256
                                           RoundTrip{false, {255, 255, 255, 255, 5}, 0},  // four boundaries
                                           RoundTrip{false, {0, 250, 0, 250, 0}, 0},      // empty values at boundaries
                                           RoundTrip{false, {-1, 600}, 0},  // one value spans two boundaries
                                           RoundTrip{false, {100}, 700},    // padded: jump entries with nothing to mark
                                           RoundTrip{false, {255, 10}, 400}, RoundTrip{true, {10, -1, 3000}, 0},
                                           RoundTrip{true, {5, 6}, 900}, RoundTrip{true, {-1}, 0}));

// The row stores its own column count, 2 here. Decoding it with a three-column definition must
// give null for the column beyond that count, so adding a column does not require rewriting old
// rows.
TEST(RowCodec, RowsWrittenBeforeAColumnWasAddedReadThatColumnAsNull) {
  const JetFormat& L = JetFormat::forJet4(true);
  TableDefinition older = varTextTable(2, true);
  RawRow row(2);
  row[0] = RawField{false, {1, 2, 3}};
  row[1] = RawField{false, {4}};
  auto bytes = RowCodec::encode(L, older, row);
  ASSERT_TRUE(bytes.isOk());
  TableDefinition newer = varTextTable(3, true);
  auto back = RowCodec::decode(L, newer, *bytes);
  ASSERT_TRUE(back.isOk());
  EXPECT_EQ((*back)[1].bytes, std::vector<uint8_t>{4});
  EXPECT_TRUE((*back)[2].isNull);
}

TEST(RowCodec, TooLongRowIsRefused) {
  const JetFormat& L = JetFormat::forJet4(false);
  TableDefinition t = varTextTable(10, false);
  RawRow row(10);
  // Each value is within its column's 255 bytes, but ten of them make 2550, more than a 2048-byte
  // Jet 3 page. The row as a whole is what gets refused.
  for (auto& f : row) f = RawField{false, std::vector<uint8_t>(255, 1)};
  auto bytes = RowCodec::encode(L, t, row);
  ASSERT_FALSE(bytes.isOk());
  EXPECT_EQ(bytes.status().code(), ErrorCode::InvalidArgument);
}

// Every live row Access wrote in the sample files, decoded and encoded again, gives Access's bytes.
TEST(RowCodec, AccessRowsReEncodeByteForByte) {
  auto root = testing::fixture("");
  if (!root) GTEST_SKIP() << "Access-made sample files are absent";
  size_t rowsCompared = 0, tables = 0;
  for (const auto& dir : {"V1997", "V2000"}) {
    for (const auto& entry : std::filesystem::directory_iterator(*root + "/" + dir)) {
      // The sample is loaded into memory, so nothing done here can reach the file on disk.
      MemoryFileBackend file(testing::fileBytes(entry.path().string()), entry.path().filename().string(), false);
      auto facts = internal::DatabaseHeader::readForWriting(file);
      ASSERT_TRUE(facts.isOk()) << entry.path();
      const JetFormat& L = JetFormat::forJet4(facts->isJet4());
      PageTransaction pages(file, L);
      PageAllocator allocator(pages);
      auto catalog = readCatalog(pages, allocator, ValueCodec::forDatabase(facts->isJet4(), facts->codePage));
      ASSERT_TRUE(catalog.isOk()) << entry.path() << ": " << catalog.status().message();
      for (const auto& e : *catalog) {
        // Other catalog entries are skipped, as only local tables have a definition and rows to
        // scan in this file.
        if (!Catalog::isLocalTable(e.object, Catalog::kTablesContainerId)) continue;
        auto t = readTableDefinition(pages, ValueCodec::forDatabase(facts->isJet4(), facts->codePage).jet3Text(),
                                     static_cast<uint32_t>(e.object.id), e.object.name);
        ASSERT_TRUE(t.isOk()) << entry.path() << " " << e.object.name << ": " << t.status().message();
        ++tables;
        // EXPECT is used throughout the callback because ASSERT returns without a value, which a
        // lambda returning bool cannot do. Returning true moves on to the next row.
        Status st = scanTable(pages, allocator, *t, [&](const RowLocation& loc, std::span<const uint8_t> b) {
          auto raw = RowCodec::decode(L, *t, b);
          EXPECT_TRUE(raw.isOk()) << entry.path() << " " << e.object.name;
          if (!raw) return false;
          // The count leading the row is two bytes in Jet 4 and one in Jet 3. A row with an older
          // count cannot match, since encoding writes the current one.
          uint32_t count = L.isJet4() ? get16(b.data()) : b[0];
          if (count != t->maxColumns) return true;  // written before a column was added
          // A deleted column's bytes stay in Access's rows; ours leave its slot empty.
          if (t->columns.size() != t->maxColumns) return true;
          // Padding to the original length matters because a stored row can be longer than its
          // values need.
          auto again = RowCodec::encode(L, *t, *raw, b.size());
          EXPECT_TRUE(again.isOk()) << entry.path() << " " << e.object.name << ": " << again.status().message();
          if (again) {
            // Access leaves whatever was there in the fixed bytes of a null column; those bytes
            // carry no meaning, so they are taken over before comparing.
            size_t countSize = L.isJet4() ? 2 : 1;
            for (size_t i = 0; i < t->columns.size(); ++i) {
              const ColumnLayout& col = t->columns[i];
              // Only null fixed-length columns have leftover bytes to copy. Variable columns have
              // no fixed slot, and a boolean keeps its value in the null mask.
              if (!col.info.fixedLength || col.isBoolean() || !(*raw)[i].isNull) continue;
              // Fixed offsets count from the end of the column count: in Jet 4, offset 4 with
              // length 4 covers row bytes 6 to 9.
              size_t at = countSize + col.fixedOffset;
              for (size_t k = at; k < at + col.info.length && k < again->size(); ++k) (*again)[k] = b[k];
            }
            EXPECT_EQ(*again, std::vector<uint8_t>(b.begin(), b.end()))
                << entry.path() << " " << e.object.name << " page " << loc.body.page << " row " << int(loc.body.row);
            ++rowsCompared;
          }
          return true;
        });
        EXPECT_TRUE(st.isOk()) << st.message();
      }
    }
  }
  // These floors keep the test from passing when the folders are nearly empty or the filters above
  // skip almost every row. `tables` counts definitions read, even where no row was compared.
  EXPECT_GT(rowsCompared, 1000u);
  EXPECT_GT(tables, 100u);
}

}  // namespace
}  // namespace mdb::write
