// The one value codec of the reader and the writer: what it writes it reads back, in both Jet
// versions; what a column cannot hold it refuses; stored bytes of the wrong size are Corrupt.
#include <gtest/gtest.h>

#include "mdb/column_sizes.h"
#include "mdb/internal/value_codec.h"

namespace {

using mdb::ColumnType;
using mdb::Value;
using mdb::internal::ByteView;
using mdb::internal::ValueCodec;
using mdb::internal::ValueColumn;

// Whether the column is fixed follows from its type: a type without a fixed size, for which
// fixedValueSize gives 0, becomes variable. The name "c" appears in error messages that a test
// below compares, and the closing 18 and 2 match the precision and scale of the Numeric value used
// here.
ValueColumn column(ColumnType type, uint16_t length, bool compressed = false) {
  return ValueColumn{"c", type, length, mdb::fixedValueSize(type) != 0, compressed, 18, 2};
}

struct RoundTripCase {
  const char* what;
  bool jet4;
  ValueColumn column;
  Value value;
  std::vector<uint8_t> stored;  // the exact bytes where the format leaves no choice; empty: any
};

// Encoding and decoding are checked separately where the exact bytes are given. Without them a
// mistake made the same way in both directions would still round-trip.
TEST(ValueCodec, ReadsBackWhatItWrites) {
  mdb::Numeric decimal;
  decimal.negative = true;
  decimal.magnitude = 12345;  // -123.45 at scale 2
  decimal.precision = 18;
  decimal.scale = 2;
  // The Numeric row is 17 bytes: 0x80 for the negative sign, then the magnitude in four-byte
  // groups with the lowest group last and each group low byte first. 12345 is 0x3039, so the last
  // group reads 39 30 00 00. The scale is not among these bytes; it comes from the column.
  const std::vector<RoundTripCase> cases = {
      {"Long", true, column(ColumnType::Long, 4), int32_t{-2}, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"Integer", false, column(ColumnType::Integer, 2), int16_t{300}, {0x2C, 0x01}},
      {"Byte", true, column(ColumnType::Byte, 1), uint8_t{200}, {200}},
      {"Currency", true, column(ColumnType::Currency, 8), mdb::Currency{-15000}, {}},
      {"Double", false, column(ColumnType::Double, 8), 0.1, {}},
      {"Date/Time", true, column(ColumnType::DateTime, 8), mdb::DateTime{45000.75}, {}},
      {"Numeric",
       true,
       column(ColumnType::Numeric, 17),
       decimal,
       {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x39, 0x30, 0, 0}},
      {"Boolean", true, column(ColumnType::Boolean, 0), true, {1}},
      {"Jet 4 Arabic text is plain UCS-2",
       true,
       column(ColumnType::Text, 100, true),
       std::string("محمد"),
       {0x45, 0x06, 0x2D, 0x06, 0x45, 0x06, 0x2F, 0x06}},
      {"Jet 4 Latin text is compressed when allowed",
       true,
       column(ColumnType::Text, 100, true),
       std::string("abc"),
       {0xFF, 0xFE, 'a', 'b', 'c'}},
      {"Jet 4 Latin text stays plain when not allowed",
       true,
       column(ColumnType::Text, 100, false),
       std::string("ab"),
       {'a', 0, 'b', 0}},
      {"Jet 3 Arabic text in code page 1256",
       false,
       column(ColumnType::Text, 50),
       std::string("أحمد"),
       {0xC3, 0xCD, 0xE3, 0xCF}},
      {"Jet 3 Memo content", false, column(ColumnType::Memo, 0), std::string("ملاحظة"), {}},
      {"Binary", true, column(ColumnType::Binary, 10), mdb::Bytes{1, 2, 3}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    // The code page matters for the Jet 3 rows: their Arabic text has bytes in 1256.
    const auto codec = ValueCodec::forDatabase(c.jet4, 1256);
    auto bytes = codec.encode(c.column, c.value);
    ASSERT_TRUE(bytes) << c.what << ": " << bytes.status().message();
    if (!c.stored.empty()) {
      EXPECT_EQ(*bytes, c.stored) << c.what;
    }
    Value back;
    // The view points into bytes, which has to stay alive and unchanged during the call. The value
    // comes back through back, and the status tells whether it may be used.
    auto st = codec.decode(c.column, ByteView(bytes->data(), bytes->size()), back);
    ASSERT_TRUE(st.isOk()) << c.what << ": " << st.message();
    // The comparison covers the type held as well as the number, so a Byte must come back as
    // uint8_t and not as a wider integer.
    EXPECT_EQ(back, c.value) << c.what << ": read " << mdb::internal::describeValue(back);
  }
}

struct RefusalCase {
  const char* what;
  bool jet4;
  ValueColumn column;
  Value value;
  const char* messageHas;
};

TEST(ValueCodec, RefusesWhatTheColumnCannotHold) {
  // A Text length is in bytes. Six bytes hold 3 characters in Jet 4 and three bytes hold 3 in Jet
  // 3, so "abcd" is too long for both and both messages say 3. Day 2958465 is 9999-12-31, which
  // makes 2958466 the first date refused.
  const std::vector<RefusalCase> cases = {
      {"Byte above 255", true, column(ColumnType::Byte, 1), int32_t{256}, "out of range"},
      {"Integer above 32767", true, column(ColumnType::Integer, 2), int32_t{32768}, "out of range"},
      {"text into a number", true, column(ColumnType::Long, 4), std::string("12"), "takes a whole number"},
      {"a fraction into a whole number", false, column(ColumnType::Long, 4), 1.5, "takes a whole number"},
      {"date past year 9999", true, column(ColumnType::DateTime, 8), mdb::DateTime{2958466.0}, "out of range"},
      // Jet 4 counts characters (two bytes each), Jet 3 counts code-page bytes.
      {"Jet 4 text over its characters", true, column(ColumnType::Text, 6), std::string("abcd"), "longer than its 3"},
      {"Jet 3 text over its bytes", false, column(ColumnType::Text, 3), std::string("abcd"), "longer than its 3"},
      {"Arabic into code page 1252", false, column(ColumnType::Text, 50), std::string("أ"), "U+0623"},
      {"invalid UTF-8", true, column(ColumnType::Text, 50), std::string("a\xC3"), "not valid UTF-8"},
      {"binary over its bytes", true, column(ColumnType::Binary, 2), mdb::Bytes{1, 2, 3}, "longer than its 2"},
  };
  for (const auto& c : cases) {
    // 1252 is used here instead of 1256 because it has no Arabic letters; with 1256 the row that
    // expects U+0623 would encode without error.
    const auto codec = ValueCodec::forDatabase(c.jet4, 1252);
    auto bytes = codec.encode(c.column, c.value);
    ASSERT_FALSE(bytes) << c.what;
    // A value the caller supplied is InvalidArgument; Corrupt is kept for bytes already stored.
    EXPECT_EQ(bytes.status().code(), mdb::ErrorCode::InvalidArgument) << c.what;
    EXPECT_NE(bytes.status().message().find(c.messageHas), std::string::npos)
        << c.what << ": " << bytes.status().message();
  }
}

TEST(ValueCodec, StoredBytesOfTheWrongSizeAreCorruptExceptAnEmptyVariableField) {
  // This test decodes Long values only, so the code page 0 plays no part.
  const auto codec = ValueCodec::forDatabase(true, 0);
  const std::vector<uint8_t> three{1, 2, 3};
  // The value starts as a non-null 7, so the null expected further down cannot be left over from
  // its initial state.
  Value v = int32_t{7};
  auto st = codec.decode(column(ColumnType::Long, 4), ByteView(three.data(), three.size()), v);
  EXPECT_EQ(st.code(), mdb::ErrorCode::Corrupt);
  EXPECT_NE(st.message().find("column c holds 3 bytes, its type needs 4"), std::string::npos) << st.message();

  // Access stores NULL as an empty variable field in some system tables.
  ValueColumn variableLong = column(ColumnType::Long, 4);
  // The helper marks a Long as fixed because its type has a fixed size, so the flag is cleared by
  // hand to get a variable field of the same type.
  variableLong.fixedLength = false;
  ASSERT_TRUE(codec.decode(variableLong, ByteView(), v).isOk());
  EXPECT_TRUE(mdb::isNull(v));
  ValueColumn fixedLong = column(ColumnType::Long, 4);
  // The same empty bytes are an error in a fixed column: only a variable field may be empty and
  // mean null.
  EXPECT_EQ(codec.decode(fixedLong, ByteView(), v).code(), mdb::ErrorCode::Corrupt);
}

}  // namespace
