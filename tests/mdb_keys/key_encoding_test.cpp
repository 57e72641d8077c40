// Unit tests of the key encoder. Byte strings marked "Access" were read from index pages Access
// wrote (quoted in the index-codes README and the format notes); the others follow the code
// tables and rules by hand and are marked as such.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "mdb/keys/code_table.h"
#include "mdb/keys/index_key_encoder.h"

namespace mdb_keys_test {
namespace {

using mdb::Bytes;
using mdb::ColumnType;
using mdb::Status;
using mdb::Value;
using namespace mdb::keys;

IndexKeyColumn column(ColumnType type, bool ascending = true, TextSortOrder order = TextSortOrder::forJet4(1033, 0)) {
  return IndexKeyColumn{type, ascending, order, "c"};
}
const TextSortOrder kGeneral97 = TextSortOrder::forJet3(1033);
const TextSortOrder kGeneralLegacy = TextSortOrder::forJet4(1033, 0);
const TextSortOrder kGeneral = TextSortOrder::forJet4(1033, 1);

Bytes keyOf(const IndexKeyColumn& c, const Value& v) {
  Bytes out;
  Status status = IndexKeyEncoder::appendColumn(c, v, out);
  EXPECT_TRUE(status.isOk()) << status.message();
  return out;
}

// ---------------------------------------------------------------- non-text types

struct FixedCase {
  const char* what;
  ColumnType type;
  bool ascending;
  Value value;
  Bytes expected;
};

TEST(FixedTypeKeys, BytesPerTypeAscendingDescendingAndNull) {
  const Bytes guidStored = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                            0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  mdb::Guid guid;
  std::copy(guidStored.begin(), guidStored.end(), guid.bytes.begin());
  const std::vector<FixedCase> cases = {
      {"byte", ColumnType::Byte, true, uint8_t{5}, {0x7F, 0x05}},
      {"byte desc", ColumnType::Byte, false, uint8_t{5}, {0x80, 0xFA}},
      {"null asc", ColumnType::Byte, true, Value{}, {0x00}},
      {"null desc", ColumnType::Long, false, Value{}, {0xFF}},
      {"integer 1", ColumnType::Integer, true, int16_t{1}, {0x7F, 0x80, 0x01}},
      {"integer -1", ColumnType::Integer, true, int16_t{-1}, {0x7F, 0x7F, 0xFF}},
      {"integer 1 desc", ColumnType::Integer, false, int16_t{1}, {0x80, 0x7F, 0xFE}},
      {"long -2", ColumnType::Long, true, int32_t{-2}, {0x7F, 0x7F, 0xFF, 0xFF, 0xFE}},
      {"long 5 desc", ColumnType::Long, false, int32_t{5}, {0x80, 0x7F, 0xFF, 0xFF, 0xFA}},
      {"currency 1.0000", ColumnType::Currency, true, mdb::Currency{10000}, {0x7F, 0x80, 0, 0, 0, 0, 0, 0x27, 0x10}},
      {"single 1", ColumnType::Single, true, 1.0f, {0x7F, 0xBF, 0x80, 0x00, 0x00}},
      {"single -1", ColumnType::Single, true, -1.0f, {0x7F, 0x40, 0x7F, 0xFF, 0xFF}},
      {"single 1 desc", ColumnType::Single, false, 1.0f, {0x80, 0x40, 0x7F, 0xFF, 0xFF}},
      {"double -2.5", ColumnType::Double, true, -2.5, {0x7F, 0x3F, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"double -2.5 desc", ColumnType::Double, false, -2.5, {0x80, 0xC0, 0x04, 0, 0, 0, 0, 0, 0}},
      {"date 1899-12-31", ColumnType::DateTime, true, mdb::DateTime{1.0}, {0x7F, 0xBF, 0xF0, 0, 0, 0, 0, 0, 0}},
      {"true asc", ColumnType::Boolean, true, true, {0x7F, 0x00}},
      {"false asc", ColumnType::Boolean, true, false, {0x7F, 0xFF}},
      {"true desc", ColumnType::Boolean, false, true, {0x80, 0xFF}},
      {"false desc", ColumnType::Boolean, false, false, {0x80, 0x00}},
      {"binary 3 bytes", ColumnType::Binary, true, Bytes{1, 2, 3}, {0x7F, 1, 2, 3, 0, 0, 0, 0, 0, 3}},
      {"binary 3 bytes desc",
       ColumnType::Binary,
       false,
       Bytes{1, 2, 3},
       {0x80, 0xFE, 0xFD, 0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC}},
      {"binary 9 bytes desc keeps the 09 marker",
       ColumnType::Binary,
       false,
       Bytes{0, 0, 0, 0, 0, 0, 0, 0, 7},
       {0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x09, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFE}},
      {"binary empty", ColumnType::Binary, true, Bytes{}, {0x7F}},
      {"guid in text order",
       ColumnType::Guid,
       true,
       guid,
       {0x7F, 0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x09, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF,
        0x08}},
      // Numeric: Jackcess's "legacy" rule; no Access-made numeric index exists in the fixtures.
      {"numeric 1",
       ColumnType::Numeric,
       true,
       mdb::Numeric{false, 1, 18, 0},
       {0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}},
      {"numeric -1",
       ColumnType::Numeric,
       true,
       mdb::Numeric{true, 1, 18, 0},
       {0x7F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
      {"numeric minus zero is zero",
       ColumnType::Numeric,
       true,
       mdb::Numeric{true, 0, 18, 0},
       {0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const FixedCase& c : cases) EXPECT_EQ(keyOf(column(c.type, c.ascending), c.value), c.expected) << c.what;
}

// Whatever the bytes, an index only works if byte order follows value order: ascending keys
// must sort like the values (NULL first), descending keys the other way round.
template <typename T>
void expectKeysFollowOrder(ColumnType type, const std::vector<T>& sortedValues) {
  for (bool ascending : {true, false}) {
    std::vector<Bytes> keys = {keyOf(column(type, ascending), Value{})};
    for (const T& v : sortedValues) keys.push_back(keyOf(column(type, ascending), Value{v}));
    for (size_t i = 1; i + 1 < keys.size(); ++i) {
      if (ascending) EXPECT_LT(keys[i], keys[i + 1]) << "ascending, position " << i;
      else EXPECT_GT(keys[i], keys[i + 1]) << "descending, position " << i;
    }
    // NULL comes first in ascending order and last in descending order.
    if (ascending) {
      EXPECT_LT(keys[0], keys[1]);
    } else {
      EXPECT_GT(keys[0], keys[1]);
    }
  }
}

TEST(FixedTypeKeys, ByteOrderFollowsValueOrder) {
  expectKeysFollowOrder<uint8_t>(ColumnType::Byte, {0, 1, 127, 128, 255});
  expectKeysFollowOrder<int16_t>(ColumnType::Integer, {-32768, -256, -1, 0, 1, 255, 32767});
  expectKeysFollowOrder<int32_t>(ColumnType::Long, {std::numeric_limits<int32_t>::min(), -65536, -1, 0, 1, 65536,
                                                    std::numeric_limits<int32_t>::max()});
  expectKeysFollowOrder<float>(ColumnType::Single, {-1e30f, -2.5f, -1e-30f, 0.0f, 1e-30f, 3.0f});
  expectKeysFollowOrder<double>(ColumnType::Double, {-1e300, -1.5, -1e-300, 0.0, 1e-300, 2.0});
  expectKeysFollowOrder<mdb::DateTime>(ColumnType::DateTime, {{-728.0}, {-1.25}, {0.0}, {1.5}, {45000.75}});
}

// ---------------------------------------------------------------- text

struct TextCase {
  const char* what;
  TextSortOrder order;
  bool ascending;
  std::string text;
  Bytes expected;
};

TEST(TextKeys, ExamplesReadFromAccessIndexPages) {
  const std::vector<TextCase> cases = {
      {"Access: legacy Tables", kGeneralLegacy, true, "Tables", {0x7F, 0x6D, 0x4A, 0x4C, 0x5E, 0x51, 0x6B, 0x01, 0x00}},
      {"Access: legacy accents with placeholders",
       kGeneralLegacy,
       true,
       "\u00E4\u00E4kk\u00F6si\u00E4",
       {0x7F, 0x4A, 0x4A, 0x5C, 0x5C, 0x64, 0x6B, 0x59, 0x4A, 0x01, 0x13, 0x13, 0x02, 0x02, 0x13, 0x02, 0x02, 0x13,
        0x00}},
      {"Access: General 97 Tables", kGeneral97, true, "Tables", {0x7F, 0x77, 0x60, 0x61, 0x6D, 0x66, 0x76, 0x00}},
      {"Access: General 97 accents and an uncounted hyphen",
       kGeneral97,
       true,
       "\u00C1AA-\u00C1",
       {0x7F, 0x60, 0x60, 0x60, 0x1E, 0x60, 0x04, 0x22, 0x40}},
      {"Access: General 97 descending", kGeneral97, false, "a\u00D3a", {0x80, 0x9F, 0x8D, 0x9F, 0xFD, 0xBF}},
      {"Access 2010: General with a surrogate pair",
       kGeneral,
       true,
       "a\U0001F600a",
       {0x7F, 0x0E, 0x02, 0xB0, 0x3F, 0xB6, 0xFC, 0x0E, 0x02, 0x01, 0x02, 0x3F, 0x3F, 0x00}},
      // By hand from the rules: descending legacy appends 00, inverts, appends 00.
      {"legacy descending",
       kGeneralLegacy,
       false,
       "Tables",
       {0x80, 0x92, 0xB5, 0xB3, 0xA1, 0xAE, 0x94, 0xFE, 0xFF, 0x00}},
      {"empty text", kGeneralLegacy, true, "", {0x7F, 0x01, 0x00}},
      {"empty text 97", kGeneral97, true, "", {0x7F, 0x00}},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(keyOf(column(ColumnType::Text, c.ascending, c.order), c.text), c.expected) << c.what;
}

// Jet 3 keys Access wrote in nwind.mdb (mdbtools' test data; not among the shared fixtures) and
// in testIndexCodesV1997.mdb: trailing spaces, ß with and without accents around it, and NUL.
TEST(TextKeys, General97KeysAccessWroteForSpacesSharpSAndNul) {
  const std::vector<TextCase> cases = {
      {"Access: nwind Customers.City, the trailing space is not keyed",
       kGeneral97,
       true,
       "Frankfurt a.M. ",
       {0x7F, 0x67, 0x75, 0x60, 0x70, 0x6C, 0x67, 0x78, 0x75, 0x77, 0x11, 0x60, 0x1F, 0x6F, 0x1F, 0x00}},
      {"Access: nwind Products, ß without accents",
       kGeneral97,
       true,
       "NuNuCa Nu\u00DF-Nougat-Creme",
       {0x7F, 0x70, 0x78, 0x70, 0x78, 0x62, 0x60, 0x11, 0x70, 0x78, 0x76, 0x76, 0x1E,
        0x70, 0x72, 0x78, 0x68, 0x60, 0x77, 0x1E, 0x62, 0x75, 0x66, 0x6F, 0x66, 0x00}},
      {"Access: nwind Products, ß after the last accent",
       kGeneral97,
       true,
       "Original Frankfurter gr\u00FCne So\u00DFe",
       {0x7F, 0x72, 0x75, 0x6A, 0x68, 0x6A, 0x70, 0x60, 0x6D, 0x11, 0x67, 0x75, 0x60,
        0x70, 0x6C, 0x67, 0x78, 0x75, 0x77, 0x66, 0x75, 0x11, 0x68, 0x75, 0x78, 0x70,
        0x66, 0x11, 0x76, 0x72, 0x76, 0x76, 0x66, 0x02, 0x22, 0x22, 0x22, 0x22, 0x60}},
      {"Access: nwind Suppliers, ß right after the accent",
       kGeneral97,
       true,
       "Heli S\u00FC\u00DFwaren GmbH & Co. KG",
       {0x7F, 0x69, 0x66, 0x6D, 0x6A, 0x11, 0x76, 0x78, 0x76, 0x76, 0x7B, 0x60, 0x75, 0x66, 0x70, 0x11,
        0x68, 0x6F, 0x61, 0x69, 0x11, 0x17, 0x11, 0x62, 0x72, 0x1F, 0x11, 0x6C, 0x68, 0x02, 0x22, 0x60}},
      {"Access: nwind Suppliers, ß before an accent holds two accent places",
       kGeneral97,
       true,
       "Plutzer Lebensmittelgro\u00DFm\u00E4rkte AG",
       {0x7F, 0x73, 0x6D, 0x78, 0x77, 0x7E, 0x66, 0x75, 0x11, 0x6D, 0x66, 0x61, 0x66, 0x70,
        0x76, 0x6F, 0x6A, 0x77, 0x77, 0x66, 0x6D, 0x68, 0x75, 0x72, 0x76, 0x76, 0x6F, 0x60,
        0x75, 0x6C, 0x77, 0x66, 0x11, 0x60, 0x68, 0x02, 0x22, 0x22, 0x22, 0x22, 0x22, 0x60}},
      {"Access: testIndexCodesV1997 Table14_desc, ß descending",
       kGeneral97,
       false,
       "a\u00DFa",
       {0x80, 0x9F, 0x89, 0x89, 0x9F, 0xFF}},
      {"Access: nwind MSysModules2, an embedded NUL keys like the other controls",
       kGeneral97,
       true,
       std::string("Lock\0", 5),
       {0x7F, 0x6D, 0x72, 0x62, 0x6C, 0x10, 0x00}},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(keyOf(column(ColumnType::Text, c.ascending, c.order), c.text), c.expected) << c.what;
}

// What the nwind keys imply beyond themselves: ß keys as "ss" wherever it stands, so a unique
// General 97 index takes "Straße" and "Strasse" for the same value; Æ/æ and Œ/œ with no accent
// after them key as their two letters (testIndexCodesV1997 holds them without accents only).
TEST(TextKeys, General97TwoLetterCharactersKeyAsTheirLetters) {
  const std::vector<std::pair<std::string, std::string>> sameKeys = {
      {"Stra\u00DFe", "Strasse"},
      {"\u00DF\u00E9", "ss\u00E9"},
      {"\u00E9\u00DF\u00E0\u00DF\u00FC", "\u00E9ss\u00E0ss\u00FC"},
      {"C\u00E6sar", "Caesar"},
      {"\u00E9\u00C6", "\u00E9AE"},
      {"\u0152uvre", "OEuvre"},
      {"\u00E0 \u0153il", "\u00E0 oeil"},
  };
  for (bool ascending : {true, false}) {
    const IndexKeyColumn c = column(ColumnType::Text, ascending, kGeneral97);
    for (const auto& [text, letters] : sameKeys) EXPECT_EQ(keyOf(c, text), keyOf(c, letters)) << text;
  }
}

TEST(TextKeys, JapaneseTailFromAccessHasTrimmedFlagsAndSuffix) {
  // Access: the key of this row ends with these bytes (every 2-bit flag was a trimmed 3).
  const Bytes key = keyOf(column(ColumnType::Text), "\u6F22\u5B57\u4EEE\u540D\u4EA4\u3058\u308A\u6587");
  const Bytes tail = {0x01, 0x02, 0x02, 0x02, 0x02, 0x02, 0x03, 0x01, 0x01, 0xFF, 0x02, 0x80, 0xFF, 0x80, 0x00};
  ASSERT_GE(key.size(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), key.end() - tail.size()));
}

TEST(TextKeys, ModifiersFlagsAndUnprintablesFollowTheTables) {
  // By hand from index_codes_genleg: U+0301 is P 0C, é is I 51/0E, e is S 51,
  // U+3041 is Z 7F02 flag 1, U+3042 is Z 7F02 with no flag, the apostrophe is U 80.
  const std::vector<TextCase> cases = {
      {"a combining accent adds to the placeholder: e+U+0301 keys like precomposed",
       kGeneralLegacy,
       true,
       "e\u0301",
       {0x7F, 0x51, 0x01, 0x0E, 0x00}},
      {"precomposed", kGeneralLegacy, true, "\u00E9", {0x7F, 0x51, 0x01, 0x0E, 0x00}},
      {"a modifier with nothing before opens the accent section",
       kGeneralLegacy,
       true,
       "\u0301",
       {0x7F, 0x01, 0x0C, 0x00}},
      {"flag 2 is packed",
       kGeneralLegacy,
       true,
       "\u3041",
       {0x7F, 0x7F, 0x02, 0x01, 0x01, 0x01, 0xA0, 0xFF, 0x02, 0x80, 0xFF, 0x80, 0x00}},
      {"flag 3 is trimmed but the suffix stays",
       kGeneralLegacy,
       true,
       "\u3042",
       {0x7F, 0x7F, 0x02, 0x01, 0x01, 0x01, 0xFF, 0x02, 0x80, 0xFF, 0x80, 0x00}},
      {"unprintable apostrophe records its position",
       kGeneralLegacy,
       true,
       "a'b",
       {0x7F, 0x4A, 0x4C, 0x01, 0x01, 0x01, 0x01, 0x80, 0x0B, 0x06, 0x80, 0x00}},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(keyOf(column(ColumnType::Text, c.ascending, c.order), c.text), c.expected) << c.what;
}

TEST(TextKeys, ArabicUnderGeneralLegacyFollowsTheCodeTables) {
  // By hand from index_codes_ext_genleg (no Access-made file with Arabic keys exists):
  // م I 79C6/08, ح I 79B2/08, د I 79B4/08, damma U A4, fatha U A3, shadda S 4A, tatweel X,
  // ة and ت both I 79AE/08.
  const std::vector<TextCase> cases = {
      {"محمد",
       kGeneralLegacy,
       true,
       "محمد",
       {0x7F, 0x79, 0xC6, 0x79, 0xB2, 0x79, 0xC6, 0x79, 0xB4, 0x01, 0x08, 0x08, 0x08, 0x08, 0x00}},
      {"tatweel is ignored",
       kGeneralLegacy,
       true,
       "محـمد",
       {0x7F, 0x79, 0xC6, 0x79, 0xB2, 0x79, 0xC6, 0x79, 0xB4, 0x01, 0x08, 0x08, 0x08, 0x08, 0x00}},
      {"harakat are unprintables, shadda a primary with a placeholder after it",
       kGeneralLegacy,
       true,
       "\u0645\u064F\u062D\u064E\u0645\u0651\u064E\u062F",  // shadda before fatha
       {0x7F, 0x79, 0xC6, 0x79, 0xB2, 0x79, 0xC6, 0x4A, 0x79, 0xB4, 0x01, 0x08, 0x08, 0x08, 0x02, 0x08,
        0x01, 0x01, 0x01, 0x80, 0x0B, 0x06, 0xA4, 0x80, 0x0F, 0x06, 0xA3, 0x80, 0x17, 0x06, 0xA3, 0x00}},
      {"teh marbuta", kGeneralLegacy, true, "ة", {0x7F, 0x79, 0xAE, 0x01, 0x08, 0x00}},
      {"teh keys the same", kGeneralLegacy, true, "ت", {0x7F, 0x79, 0xAE, 0x01, 0x08, 0x00}},
      {"General (2010) has other codes",
       kGeneral,
       true,
       "محمد",
       {0x7F, 0x29, 0xAA, 0x29, 0x41, 0x29, 0xAA, 0x29, 0x47, 0x01, 0x00}},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(keyOf(column(ColumnType::Text, c.ascending, c.order), c.text), c.expected) << c.what;
}

TEST(TextKeys, OnlyTheFirst255UnitsWithoutTrailingSpacesAreKeyed) {
  for (TextSortOrder order : {kGeneral97, kGeneralLegacy, kGeneral}) {
    for (ColumnType type : {ColumnType::Text, ColumnType::Memo}) {
      const IndexKeyColumn c = column(type, true, order);
      EXPECT_EQ(keyOf(c, "ab  "), keyOf(c, "ab"));
      EXPECT_NE(keyOf(c, "  ab"), keyOf(c, "ab"));  // leading spaces count
      EXPECT_NE(keyOf(c, "ab\t"), keyOf(c, "ab"));  // only U+0020 is trimmed
      const std::string prefix(255, 'x');
      EXPECT_EQ(keyOf(c, prefix + "yyyy"), keyOf(c, prefix));
      EXPECT_EQ(keyOf(c, std::string(250, 'x') + "     " + "z"), keyOf(c, std::string(250, 'x')));
      EXPECT_NE(keyOf(c, std::string(254, 'x') + "y"), keyOf(c, std::string(254, 'x')));
    }
  }
}

TEST(TextKeys, CaseIsIgnoredSoUniqueIndexesTreatCaseVariantsAsDuplicates) {
  for (TextSortOrder order : {kGeneral97, kGeneralLegacy, kGeneral})
    EXPECT_EQ(keyOf(column(ColumnType::Text, true, order), "Ahmad"),
              keyOf(column(ColumnType::Text, true, order), "AHMAD"));
}

// ---------------------------------------------------------------- whole keys

TEST(IndexKeys, MultiColumnKeyIsTheConcatenationOfItsColumns) {
  const std::vector<IndexKeyColumn> columns = {column(ColumnType::Long), column(ColumnType::Text, false),
                                               column(ColumnType::DateTime)};
  const std::vector<Value> values = {int32_t{7}, std::string("ab"), Value{}};
  auto key = IndexKeyEncoder::encode(columns, values);
  ASSERT_TRUE(key.isOk()) << key.status().message();
  Bytes expected;
  for (size_t i = 0; i < columns.size(); ++i) {
    Bytes part = keyOf(columns[i], values[i]);
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(key.value(), expected);
  EXPECT_EQ(key.value().back(), 0x00);  // the NULL date's flag ends it
}

// ---------------------------------------------------------------- refusals

struct RefusalCase {
  const char* what;
  IndexKeyColumn column;
  Value value;
  mdb::ErrorCode code;
  const char* messagePart;
};

TEST(IndexKeys, RefusesWhatItCannotEncodeExactly) {
  const std::vector<RefusalCase> cases = {
      {"Arabic sort order of Access 97", column(ColumnType::Text, true, TextSortOrder::forJet3(1025)),
       std::string("abc"), mdb::ErrorCode::Unsupported, "1025 (Arabic)"},
      {"Arabic sort order in Jet 4", column(ColumnType::Memo, true, TextSortOrder::forJet4(1025, 0)),
       std::string("abc"), mdb::ErrorCode::Unsupported, "no index code table"},
      {"General with an unknown version", column(ColumnType::Text, true, TextSortOrder::forJet4(1033, 2)),
       std::string("abc"), mdb::ErrorCode::Unsupported, "version 2"},
      {"Arabic letters in Jet 3 (CP1256) text under General 97", column(ColumnType::Text, true, kGeneral97),
       std::string("علي"), mdb::ErrorCode::Unsupported, "U+0639"},
      {"æ before an accented letter under General 97 (its accent places are unknown)",
       column(ColumnType::Text, true, kGeneral97), std::string("C\u00E6sar\u00E9"), mdb::ErrorCode::Unsupported,
       "U+00E6 (\u00E6)"},
      {"Œ (CP1252 0x8C) before an accented letter, descending", column(ColumnType::Memo, false, kGeneral97),
       std::string("\u0152uvr\u00E9"), mdb::ErrorCode::Unsupported, "U+0152"},
      {"Æ refused when a ß stands between it and the accent", column(ColumnType::Text, true, kGeneral97),
       std::string("\u00C6\u00DF\u00E9"), mdb::ErrorCode::Unsupported, "U+00C6"},
      {"OLE columns are not indexable", column(ColumnType::Ole), Bytes{1}, mdb::ErrorCode::Unsupported, "OLE"},
      {"value of the wrong kind", column(ColumnType::Long), std::string("5"), mdb::ErrorCode::InvalidArgument,
       "not of the column's type"},
      {"malformed UTF-8", column(ColumnType::Text), std::string("a\xC3"), mdb::ErrorCode::InvalidArgument, "UTF-8"},
  };
  for (const RefusalCase& c : cases) {
    Bytes out = {0xAB};
    Status status = IndexKeyEncoder::appendColumn(c.column, c.value, out);
    EXPECT_EQ(status.code(), c.code) << c.what;
    EXPECT_NE(status.message().find(c.messagePart), std::string::npos) << c.what << ": " << status.message();
    EXPECT_EQ(out, Bytes{0xAB}) << c.what << ": output must be left as it was";
  }
  // The sort-order refusals are known before any value is seen, so a writer can refuse early.
  EXPECT_FALSE(IndexKeyEncoder::checkEncodable(cases[0].column).isOk());
  EXPECT_TRUE(IndexKeyEncoder::checkEncodable(column(ColumnType::Text, true, kGeneral97)).isOk());
  // A NULL needs no code table, but the sort order still makes the index unwritable.
  Bytes out;
  EXPECT_FALSE(IndexKeyEncoder::appendColumn(cases[0].column, Value{}, out).isOk());

  auto mismatched = IndexKeyEncoder::encode(std::vector<IndexKeyColumn>{column(ColumnType::Long)},
                                            std::vector<Value>{});
  EXPECT_EQ(mismatched.status().code(), mdb::ErrorCode::InvalidArgument);
}

TEST(IndexKeys, Jet3TextFromCp1256UsesTheLatinPartOfGeneral97) {
  // CP1256 shares ASCII and some Latin-1 letters (é is 0xE9 in both); decoded to Unicode those
  // key exactly as in a CP1252 file.
  const IndexKeyColumn c = column(ColumnType::Text, true, kGeneral97);
  // The accent is secondary: "café" has the primaries of "cafe", then accent nibbles.
  const Bytes plain = keyOf(c, "cafe");
  const Bytes accented = keyOf(c, "caf\u00E9");
  ASSERT_GT(accented.size(), plain.size());
  EXPECT_TRUE(std::equal(plain.begin(), plain.end() - 1, accented.begin()));
  Bytes out;
  EXPECT_EQ(IndexKeyEncoder::appendColumn(c, std::string("cafe\u0301"), out).code(),
            mdb::ErrorCode::Unsupported);  // a combining accent has no General 97 code
  // The 27 CP1252 extras map onto their byte's line: € (U+20AC, byte 0x80).
  EXPECT_TRUE(IndexKeyEncoder::appendColumn(c, std::string("\u20AC"), out).isOk());
  // Sort order LCID 0 means the format's default table.
  EXPECT_EQ(keyOf(column(ColumnType::Text, true, TextSortOrder::forJet3(0)), "Tables"), keyOf(c, "Tables"));
  EXPECT_EQ(keyOf(column(ColumnType::Text, true, TextSortOrder::forJet4(0, 0)), "Tables"),
            keyOf(column(ColumnType::Text, true, kGeneralLegacy), "Tables"));
}

TEST(CodeTables, EmbeddedTablesParseAndBrokenTablesAreErrors) {
  for (TextCollation t : {TextCollation::General97, TextCollation::GeneralLegacy, TextCollation::General})
    EXPECT_TRUE(CodeTable::forCollation(t).isOk()) << CodeTable::forCollation(t).status().message();

  std::string base;
  for (int i = 0; i < 256; ++i) base += "S10\n";
  EXPECT_TRUE(CodeTable::parseGeneral97(base, "8364,128\n").isOk());
  const std::vector<std::pair<std::string, std::string>> broken = {
      {base.substr(4), ""},                           // 255 lines
      {base + "S10\n", ""},                           // 257 lines
      {"Q1\n" + base.substr(4), ""},                  // unknown class letter
      {"SZZ\n" + base.substr(4), ""},                 // not hex
      {"S123456789ABCDEF01\n" + base.substr(4), ""},  // more than 8 primary bytes
      {"I4A\n" + base.substr(4), ""},                 // I without its extra field
      {"U3\n" + base.substr(4), ""},                  // a class General 97 never uses
      {base, "8364\n"},                               // mapping without a byte
      {base, "65,1\n"},                               // mapping outside its span
  };
  for (const auto& [b, m] : broken) {
    auto table = CodeTable::parseGeneral97(b, m);
    EXPECT_FALSE(table.isOk()) << b.substr(0, 20) << " / " << m;
    if (!table.isOk()) {
      EXPECT_EQ(table.status().code(), mdb::ErrorCode::Corrupt);
    }
  }

  // Jet 4 tables: one extended line per unit U+0100..U+FFFF minus the 2048 surrogates.
  std::string ext;
  for (int i = 0; i < 0x10000 - 0x100 - 0x800; ++i) ext += "X\n";
  auto table = CodeTable::parseGeneral(base, ext);
  ASSERT_TRUE(table.isOk()) << table.status().message();
  EXPECT_EQ(table.value().lookup(0xD800).charClass, CharClass::Surrogate);
  EXPECT_EQ(table.value().lookup(0xE000).charClass, CharClass::Ignored);
  EXPECT_FALSE(CodeTable::parseGeneral(base, ext.substr(2)).isOk());                 // one line short
  EXPECT_FALSE(CodeTable::parseGeneral(base, "Z7F02,,2\n" + ext.substr(2)).isOk());  // bad flag
  EXPECT_TRUE(CodeTable::parseGeneral(base, "Z7F02,,1\n" + ext.substr(2)).isOk());
}

}  // namespace
}  // namespace mdb_keys_test
