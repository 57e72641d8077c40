// The row codec cracking rows by hand-built examples: the Jet 3 jump table of long rows, rows older than a
// column, and rows whose bookkeeping lies outside themselves.
#include <gtest/gtest.h>

#include "mdb/internal/row_codec.h"

namespace {

using namespace mdb::internal;

ColumnLayout fixedColumn(uint16_t number, mdb::ColumnType type, uint16_t offset, uint16_t length) {
  ColumnLayout c;
  c.info.number = number;
  c.info.type = type;
  c.info.fixedLength = true;
  c.info.length = length;
  c.fixedOffset = offset;
  return c;
}

ColumnLayout varColumn(uint16_t number, uint16_t varIndex) {
  ColumnLayout c;
  c.info.number = number;
  c.info.type = mdb::ColumnType::Text;
  c.varIndex = varIndex;
  return c;
}

std::string bytesOf(const ColumnBytes& b) {
  return std::string(reinterpret_cast<const char*>(b.bytes.data()), b.bytes.size());
}

// A Jet 3 row of 271 bytes: one Long, a 200-byte and a 60-byte text. The end-of-data offset (265)
// passes 256, so one jump entry says from which offset entry on 256 is added.
std::vector<uint8_t> jet3LongRow() {
  std::vector<uint8_t> row = {3,               // column count
                              0x2A, 0, 0, 0};  // Long 42
  row.insert(row.end(), 200, 'x');             // var 0 at 5
  row.insert(row.end(), 60, 'y');              // var 1 at 205
  row.push_back(265 - 256);                    // EOD at 265, stored modulo 256
  row.push_back(205);                          // offset of var 1
  row.push_back(5);                            // offset of var 0
  row.push_back(2);                            // jump: entry 2 (the EOD) is the first past 256
  row.push_back(2);                            // var count
  row.push_back(0x07);                         // null mask: all three present
  return row;
}

TEST(RowCodec, Jet3JumpTableAddsTheRightMultipleOf256) {
  TableDefinition t;
  t.varColumns = 2;
  t.columns = {fixedColumn(0, mdb::ColumnType::Long, 0, 4), varColumn(1, 0), varColumn(2, 1)};
  auto bytes = jet3LongRow();
  ASSERT_EQ(bytes.size(), 271u);
  RowCodec layout;
  const char* problem = nullptr;
  ASSERT_TRUE(layout.crack(JetFormat::jet3(), t, ByteView(bytes.data(), bytes.size()), problem)) << problem;
  ColumnBytes a, b, c;
  ASSERT_TRUE(layout.column(t.columns[0], a, problem));
  ASSERT_TRUE(layout.column(t.columns[1], b, problem));
  ASSERT_TRUE(layout.column(t.columns[2], c, problem));
  EXPECT_EQ(a.bytes.u32(0), 42u);
  EXPECT_EQ(bytesOf(b), std::string(200, 'x'));
  EXPECT_EQ(bytesOf(c), std::string(60, 'y'));
}

TEST(RowCodec, ColumnsNewerThanTheRowAreNull) {
  // A Jet 4 row written when the table had two columns; a third (variable) was added later.
  TableDefinition t;
  t.varColumns = 2;
  t.columns = {fixedColumn(0, mdb::ColumnType::Integer, 0, 2), varColumn(1, 0), varColumn(2, 1)};
  std::vector<uint8_t> row = {2,   0, 7, 0, 'h', 0, 'i', 0,  // count, Integer 7, var 0 "hi"
                              8,   0,                        // EOD
                              4,   0,                        // offset of var 0
                              1,   0,                        // var count
                              0x03};                         // null mask
  RowCodec layout;
  const char* problem = nullptr;
  ASSERT_TRUE(layout.crack(JetFormat::jet4(), t, ByteView(row.data(), row.size()), problem)) << problem;
  ColumnBytes v;
  ASSERT_TRUE(layout.column(t.columns[1], v, problem));
  EXPECT_EQ(v.state, ColumnBytes::State::Present);
  EXPECT_EQ(v.bytes.size(), 4u);
  ASSERT_TRUE(layout.column(t.columns[2], v, problem));
  EXPECT_EQ(v.state, ColumnBytes::State::Null);
}

TEST(RowCodec, BooleansLiveInTheNullMask) {
  TableDefinition t;
  ColumnLayout yes = fixedColumn(0, mdb::ColumnType::Boolean, 0, 0);
  ColumnLayout no = fixedColumn(1, mdb::ColumnType::Boolean, 0, 0);
  std::vector<uint8_t> row = {2, 0, 0x01};
  RowCodec layout;
  const char* problem = nullptr;
  ASSERT_TRUE(layout.crack(JetFormat::jet4(), t, ByteView(row.data(), row.size()), problem));
  ColumnBytes v;
  ASSERT_TRUE(layout.column(yes, v, problem));
  EXPECT_EQ(v.state, ColumnBytes::State::BooleanTrue);
  ASSERT_TRUE(layout.column(no, v, problem));
  EXPECT_EQ(v.state, ColumnBytes::State::BooleanFalse);
}

TEST(RowCodec, BookkeepingOutsideTheRowIsRefused) {
  TableDefinition t;
  t.varColumns = 1;
  t.columns = {fixedColumn(0, mdb::ColumnType::Double, 0, 8), varColumn(1, 0)};
  struct Case {
    const char* what;
    std::vector<uint8_t> row;
  };
  const std::vector<Case> cases = {
      {"empty row", {}},
      {"column count promising a longer null mask", {0xFF, 0xFF, 0x00}},
      {"var count larger than the row", {2, 0, 0, 0, 0xFF, 0x7F, 0x03}},
  };
  for (const auto& c : cases) {
    RowCodec layout;
    const char* problem = nullptr;
    EXPECT_FALSE(layout.crack(JetFormat::jet4(), t, ByteView(c.row.data(), c.row.size()), problem)) << c.what;
  }
  // Offsets are checked when a column is read: one pointing past the data is refused then.
  {
    std::vector<uint8_t> row = {2, 0, 'a', 'b', 0x40, 0, 0x02, 0, 1, 0, 0x03};
    RowCodec layout;
    const char* problem = nullptr;
    ASSERT_TRUE(layout.crack(JetFormat::jet4(), t, ByteView(row.data(), row.size()), problem));
    ColumnBytes v;
    EXPECT_FALSE(layout.column(t.columns[1], v, problem));
  }
  // A fixed column reaching past the fixed area is refused when it is read.
  std::vector<uint8_t> shortRow = {2, 0, 1, 2, 3, 2, 0, 0, 0, 0x01};
  RowCodec layout;
  const char* problem = nullptr;
  TableDefinition noVar;
  ASSERT_TRUE(layout.crack(JetFormat::jet4(), noVar, ByteView(shortRow.data(), shortRow.size()), problem));
  ColumnBytes v;
  EXPECT_FALSE(layout.column(t.columns[0], v, problem));
}

}  // namespace
