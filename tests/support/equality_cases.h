// The equality rule for conditions as one table of cases, run by every place that applies it: the
// engine's filtered read and the writer's update and delete on a file the engine made, the data
// layer's in-memory store, and the registers' roster lookups. Each row is a sentence: a value
// stored in a column of the given type, compared with a condition value. A user of the rule that
// cannot hold a row's stored value (the in-memory store keeps no bytes) or cannot take its
// condition (the roster's conditions are employee numbers, always texts) skips that row only.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "mdb/value.h"

namespace equality {

struct Case {
  const char* what;
  mdb::ColumnType column;
  mdb::Value stored;
  mdb::Value condition;
  bool equal;
};

inline std::string text(const char* s) { return std::string(s); }

inline const std::vector<Case>& cases() {
  using mdb::ColumnType;
  using mdb::Value;
  const Value null;
  static const std::vector<Case> all = {
      // Texts against texts: exactly, character for character.
      {"a text equals the same text", ColumnType::Text, Value{text("12")}, Value{text("12")}, true},
      {"texts are not read as numbers when both are texts", ColumnType::Text, Value{text("12")}, Value{text("012")},
       false},
      {"a trailing blank makes another text", ColumnType::Text, Value{text("12 ")}, Value{text("12")}, false},
      {"letter case makes another text", ColumnType::Text, Value{text("Ab")}, Value{text("ab")}, false},
      {"an Arabic text equals itself", ColumnType::Text, Value{text("عبدالله")}, Value{text("عبدالله")}, true},
      {"an empty text is a value and equals an empty text", ColumnType::Text, Value{text("")}, Value{text("")}, true},
      {"a memo compares as a text", ColumnType::Memo, Value{text("ملاحظة طويلة")}, Value{text("ملاحظة طويلة")}, true},
      {"a memo is case-sensitive too", ColumnType::Memo, Value{text("Note")}, Value{text("note")}, false},
      // A text against a number: the text is read as a number.
      {"a text of digits equals its number", ColumnType::Text, Value{text("17")}, Value{int32_t{17}}, true},
      {"leading zeros do not matter once read as a number", ColumnType::Text, Value{text("05")}, Value{5.0}, true},
      {"blanks around the digits are skipped", ColumnType::Text, Value{text(" 17 ")}, Value{int16_t{17}}, true},
      {"an exponent is read", ColumnType::Text, Value{text("1e2")}, Value{int32_t{100}}, true},
      {"a fraction is read", ColumnType::Text, Value{text("1.5")}, Value{1.5}, true},
      {"Arabic-Indic digits are no number", ColumnType::Text, Value{text("١٧")}, Value{int32_t{17}}, false},
      {"digits followed by letters are no number", ColumnType::Text, Value{text("17abc")}, Value{int32_t{17}}, false},
      {"a text that is no number equals no number, not even 0", ColumnType::Text, Value{text("abc")}, Value{0.0},
       false},
      {"an empty text is not 0", ColumnType::Text, Value{text("")}, Value{int32_t{0}}, false},
      {"a text holding -1 equals true", ColumnType::Text, Value{text("-1")}, Value{true}, true},
      {"a memo holding a number equals it", ColumnType::Memo, Value{text("7")}, Value{uint8_t{7}}, true},
      {"a text never equals bytes", ColumnType::Text, Value{text("12")}, Value{mdb::Bytes{'1', '2'}}, false},
      // NULL equals nothing.
      {"a NULL text does not equal an empty text", ColumnType::Text, null, Value{text("")}, false},
      {"a NULL text does not equal NULL", ColumnType::Text, null, null, false},
      {"a NULL number does not equal 0", ColumnType::Long, null, Value{int32_t{0}}, false},
      {"a NULL number does not equal NULL", ColumnType::Long, null, null, false},
      {"a stored text does not equal a NULL condition", ColumnType::Text, Value{text("x")}, null, false},
      // Numbers against numbers of any type, and against texts read as numbers.
      {"a Long equals the same number as a Double", ColumnType::Long, Value{int32_t{990}}, Value{990.0}, true},
      {"a Long equals the same number as an Integer", ColumnType::Long, Value{int32_t{990}}, Value{int16_t{990}}, true},
      {"a Long does not equal a number with a fraction", ColumnType::Long, Value{int32_t{990}}, Value{990.5}, false},
      {"a Long equals a text holding its number", ColumnType::Long, Value{int32_t{12}}, Value{text(" 12 ")}, true},
      {"a Long equals a text in exponent form", ColumnType::Long, Value{int32_t{100}}, Value{text("1e2")}, true},
      {"a Long does not equal a text that is no number", ColumnType::Long, Value{int32_t{12}}, Value{text("12a")},
       false},
      {"zero equals negative zero", ColumnType::Long, Value{int32_t{0}}, Value{-0.0}, true},
      {"an Integer equals the same number as a Double", ColumnType::Integer, Value{int16_t{5}}, Value{5.0}, true},
      {"an Integer 0 equals 0.0", ColumnType::Integer, Value{int16_t{0}}, Value{0.0}, true},
      {"an Integer equals a text with leading zeros", ColumnType::Integer, Value{int16_t{5}}, Value{text("05")}, true},
      {"a Byte equals its text", ColumnType::Byte, Value{uint8_t{200}}, Value{text("200")}, true},
      {"a Double equals the same Double", ColumnType::Double, Value{1430.0}, Value{1430.0}, true},
      {"NaN equals nothing, not even a text", ColumnType::Double, Value{std::nan("")}, Value{text("5")}, false},
      {"a Single equals a Double of the same value", ColumnType::Single, Value{12.5f}, Value{12.5}, true},
      {"a Single is compared as the number it stores", ColumnType::Single, Value{0.1f}, Value{0.1}, false},
      {"a Currency equals its decimal value", ColumnType::Currency, Value{mdb::Currency{12500}}, Value{1.25}, true},
      {"a Currency equals a text of its value", ColumnType::Currency, Value{mdb::Currency{12500}}, Value{text("1.25")},
       true},
      {"a Date/Time equals its day count", ColumnType::DateTime, Value{mdb::DateTime{45000.5}}, Value{45000.5}, true},
      {"true is -1", ColumnType::Boolean, Value{true}, Value{int16_t{-1}}, true},
      {"true is not 1", ColumnType::Boolean, Value{true}, Value{int32_t{1}}, false},
      {"false is 0", ColumnType::Boolean, Value{false}, Value{0.0}, true},
      {"true equals a text holding -1", ColumnType::Boolean, Value{true}, Value{text("-1")}, true},
      {"a number never equals bytes", ColumnType::Long, Value{int32_t{12}}, Value{mdb::Bytes{12, 0, 0, 0}}, false},
      // Bytes against bytes.
      {"bytes equal the same bytes", ColumnType::Binary, Value{mdb::Bytes{1, 2, 3}}, Value{mdb::Bytes{1, 2, 3}}, true},
      {"bytes do not equal a prefix of them", ColumnType::Binary, Value{mdb::Bytes{1, 2, 3}}, Value{mdb::Bytes{1, 2}},
       false},
      {"bytes never equal a text", ColumnType::Binary, Value{mdb::Bytes{'a'}}, Value{text("a")}, false},
  };
  return all;
}

}  // namespace equality
