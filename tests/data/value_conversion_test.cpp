#include "data/value_conversion.h"

#include <gtest/gtest.h>

namespace data {
namespace {

using mdb::ColumnType;
using mdb::Value;

TEST(ConvertForField, TurnsWhatTheRegistersHandOverIntoTheFieldsType) {
  struct Case { Value in; ColumnType type; Value out; };
  const Case cases[] = {
      {Value{std::string("05")}, ColumnType::Integer, Value{int16_t{5}}},
      {Value{std::string(" 7 ")}, ColumnType::Long, Value{int32_t{7}}},
      {Value{std::string("1430")}, ColumnType::Double, Value{1430.0}},
      {Value{std::string("200")}, ColumnType::Byte, Value{uint8_t{200}}},
      {Value{std::string("12.5")}, ColumnType::Single, Value{12.5f}},
      {Value{2.5}, ColumnType::Integer, Value{int16_t{2}}},   // half to even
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
    ASSERT_TRUE(r.isOk()) << &c - cases << ": " << r.status().message();
    EXPECT_EQ(*r, c.out) << &c - cases;
  }
}

TEST(ConvertForField, RefusesWhatTheFieldCannotHoldNamingTheField) {
  struct Case { Value in; ColumnType type; };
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

TEST(ConditionMatches, ComparesTextExactlyAndNumbersAsNumbers) {
  struct Case { Value stored; ColumnType type; Value condition; bool matches; };
  const Case cases[] = {
      {Value{std::string("12")}, ColumnType::Text, Value{std::string("12")}, true},
      {Value{std::string("12")}, ColumnType::Text, Value{std::string("012")}, false},  // text: exact
      {Value{std::string("12 ")}, ColumnType::Text, Value{std::string("12")}, false},
      {Value{std::string("Ab")}, ColumnType::Text, Value{std::string("ab")}, false},
      {Value{std::string("05")}, ColumnType::Text, Value{5.0}, true},  // a number against a text field
      {Value{int16_t{5}}, ColumnType::Integer, Value{5.0}, true},
      {Value{int16_t{5}}, ColumnType::Integer, Value{std::string("05")}, true},
      {Value{int32_t{12}}, ColumnType::Long, Value{std::string("12")}, true},
      {Value{int32_t{12}}, ColumnType::Long, Value{std::string("12a")}, false},
      {Value{1430.0}, ColumnType::Double, Value{1430.0}, true},
      {Value{int16_t{0}}, ColumnType::Integer, Value{0.0}, true},
      {Value{}, ColumnType::Integer, Value{0.0}, false},  // null never matches, not even 0
      {Value{}, ColumnType::Text, Value{std::string("")}, false},
      {Value{std::string("")}, ColumnType::Text, Value{std::string("")}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(conditionMatches(c.stored, c.type, c.condition), c.matches) << &c - cases;
}

}  // namespace
}  // namespace data
