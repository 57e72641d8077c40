/*
 * Checks how a value becomes the type of the field it is written to, which texts count as numbers,
 * and when a stored value equals a condition. A conversion gives either the new value or an error
 * that names the field. The last two tests run one shared list of equality cases twice, on bare
 * values and through an in-memory store that is filled and queried, so a rule changed in only one
 * of the two places makes a test fail.
 */
#include "data/value_conversion.h"

#include <gtest/gtest.h>

#include "data/memory_store.h"
#include "support/equality_cases.h"

namespace data {
namespace {

using mdb::ColumnType;
using mdb::Value;

TEST(ConvertForField, TurnsWhatTheRegistersHandOverIntoTheFieldsType) {
  struct Case {
    Value in;
    ColumnType type;
    Value out;
  };
  // Text going to a Text field keeps its leading zero, and Null stays Null even for a number
  // field. Currency counts ten-thousandths, so "1.25" becomes 12500.
  const Case cases[] = {
      {Value{std::string("05")}, ColumnType::Integer, Value{int16_t{5}}},
      {Value{std::string(" 7 ")}, ColumnType::Long, Value{int32_t{7}}},
      {Value{std::string("1430")}, ColumnType::Double, Value{1430.0}},
      {Value{std::string("200")}, ColumnType::Byte, Value{uint8_t{200}}},
      {Value{std::string("12.5")}, ColumnType::Single, Value{12.5f}},
      {Value{2.5}, ColumnType::Integer, Value{int16_t{2}}},  // half to even
      {Value{3.5}, ColumnType::Integer, Value{int16_t{4}}},
      {Value{7.0}, ColumnType::Text, Value{std::string("7")}},
      {Value{int16_t{2}}, ColumnType::Text, Value{std::string("2")}},
      {Value{std::string("05")}, ColumnType::Text, Value{std::string("05")}},
      {Value{int16_t{1}}, ColumnType::Double, Value{1.0}},
      {Value{std::string("3")}, ColumnType::Boolean, Value{true}},
      {Value{std::string("1.25")}, ColumnType::Currency, Value{mdb::Currency{12500}}},
      {Value{2.0625}, ColumnType::DateTime, Value{mdb::DateTime{2.0625}}},
      {Value{}, ColumnType::Integer, Value{}},
  };
  for (const Case& c : cases) {
    auto r = convertForField(c.in, c.type, "f");
    // The values carry no label, so a failure prints the case's index in the table, worked out
    // from its address.
    ASSERT_TRUE(r.isOk()) << &c - cases << ": " << r.status().message();
    EXPECT_EQ(*r, c.out) << &c - cases;
  }
}

TEST(ConvertForField, RefusesWhatTheFieldCannotHoldNamingTheField) {
  struct Case {
    Value in;
    ColumnType type;
  };
  // A text must be a number as a whole: "5a" is refused, not cut to 5. The range cases are 40000
  // over 32767, 256 over 255, -1 under a Byte's 0, and 3e9 over 2147483647.
  const Case cases[] = {
      {Value{std::string("abc")}, ColumnType::Integer},
      {Value{std::string("")}, ColumnType::Double},
      {Value{std::string("1 2")}, ColumnType::Long},
      {Value{std::string("5a")}, ColumnType::Integer},
      {Value{std::string("40000")}, ColumnType::Integer},
      {Value{std::string("256")}, ColumnType::Byte},
      {Value{-1.0}, ColumnType::Byte},
      {Value{3e9}, ColumnType::Long},
      {Value{mdb::Bytes{1}}, ColumnType::Text},
      {Value{mdb::Bytes{1}}, ColumnType::Integer},
      {Value{1.0}, ColumnType::Binary},
  };
  for (const Case& c : cases) {
    auto r = convertForField(c.in, c.type, "date1_d");
    ASSERT_FALSE(r.isOk()) << &c - cases;
    EXPECT_EQ(r.status().code(), mdb::ErrorCode::InvalidArgument);
    EXPECT_NE(r.status().message().find("date1_d"), std::string::npos);
  }
}

// The one text-to-number rule (the engine's), which the store's writes and comparisons share.
TEST(NumberInText, ReadsWhatTheHostsEngineReadsAsANumber) {
  struct Case {
    const char* text;
    std::optional<double> number;
  };
  // An empty optional means the text is no number. Exponents are read here, so "1e2" is 100, but
  // "1e400" is refused because it overflows a double. Blanks and tabs around the number are
  // allowed; a no-break space is not.
  const Case cases[] = {
      {"05", 5},    {" 7 ", 7},    {"\t7\t", 7},     {"+4", 4},          {"-3", -3},  {"1.5", 1.5},  {".5", 0.5},
      {"1.", 1},    {"1e2", 100},  {"2.5E-1", 0.25}, {"-1e+2", -100},    {"", {}},    {"  ", {}},    {"-", {}},
      {".", {}},    {"1e", {}},    {"e2", {}},       {"1 2", {}},        {"- 3", {}}, {"12abc", {}}, {"1,000", {}},
      {"0x1F", {}}, {"1e400", {}}, {"١٧", {}},       {"17\xC2\xA0", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(numberInText(c.text), c.number) << '"' << c.text << '"';
}

// The engine's equality rule, as the data layer applies it: to values (the roster's lookups) and
// in the in-memory store's select, which must give the same answers as a file's filtered read.
TEST(ConditionMatches, FollowsTheEnginesEqualityRule) {
  for (const equality::Case& c : equality::cases())
    EXPECT_EQ(conditionMatches(c.stored, c.condition), c.equal) << c.what;
}

TEST(ConditionMatches, MemoryStoreSelectsByTheSameRule) {
  size_t run = 0;
  for (const equality::Case& c : equality::cases()) {
    // The store holds only what a field of its type takes unchanged (no bytes, no NaN's twin).
    auto held = convertForField(c.stored, c.column, "v");
    if (!held.isOk() || !(isNull(c.stored) || *held == c.stored)) {
      // Only a Binary column or a stored double may be left out; any other case that cannot be
      // stored fails here.
      EXPECT_TRUE(c.column == ColumnType::Binary || std::holds_alternative<double>(c.stored)) << c.what;
      continue;
    }
    // A new store for each case holds a single row, so the number of rows selected is itself the
    // answer, 1 or 0.
    MemoryStore store("/equality.mdb");
    store.addTable("t", {ColumnSpec("v", c.column)});
    ASSERT_TRUE(store.append("t", {{"v", c.stored}}).isOk()) << c.what;
    auto rows = store.select(Query{"t", {{"v", c.condition}}, {"v"}});
    ASSERT_TRUE(rows.isOk()) << c.what << ": " << rows.status().message();
    EXPECT_EQ(rows->rows.size(), c.equal ? 1u : 0u) << c.what;
    // An any-of list with one value must select just as the plain condition does.
    auto anyOf = store.select(Query{"t", {}, {"v"}, {AnyOf{"v", {c.condition}}}});
    ASSERT_TRUE(anyOf.isOk()) << c.what;
    EXPECT_EQ(anyOf->rows.size(), c.equal ? 1u : 0u) << c.what << " (any of)";
    ++run;
  }
  // Guards against the skip above swallowing the test: with 40 cases, at least 31 must have
  // reached the store.
  EXPECT_GT(run, equality::cases().size() * 3 / 4);
}

}  // namespace
}  // namespace data
