// The one equality rule for conditions ("column = value"), shared by every reader and writer of
// rows: the engine's filtered read, the writer's update and delete by condition, the data layer's
// stores and the registers' in-memory lookups. Two places that disagree on it would let a roster
// show an employee as recorded whose row the removal then cannot find, so there is only this one.
//
// A stored value equals a condition value when:
//   - neither is NULL: a NULL field equals nothing, not even a NULL condition (Jet's "= NULL" is
//     never true);
//   - both are texts (Text, Memo): they are the same text, character for character: no case
//     folding, no trimming;
//   - one is a text and the other a number: the text, read by numberInText, is that number; a text
//     that holds no number equals no number;
//   - both are numbers of any numeric type, Boolean or Date/Time (see numberOf): they are equal as
//     numbers (0 equals -0; NaN equals nothing);
//   - both are byte strings (Binary, OLE) or both GUIDs: the bytes are the same.
// Anything else (bytes against a text or a number, a GUID against bytes) is never equal.
#pragma once

#include <optional>
#include <string_view>

#include "mdb/value.h"

namespace mdb {

// The number a text holds, as the host's database engine reads a text where a number is wanted:
//   - blanks (space, tab) around the number are skipped: " 7 " -> 7;
//   - an optional sign, then ASCII digits with an optional '.' and fraction: "05" -> 5, "-3" -> -3,
//     "1.5" -> 1.5, ".5" -> 0.5, "1." -> 1; the point is always '.';
//   - an optional exponent: "1e2" -> 100, "2.5E-1" -> 0.25;
//   - anything else is no number: an empty or blank text, "abc", "12abc", "1 2", "1,000", "0x1F",
//     a sign or point alone, digits other than ASCII (the register's boxes only take ASCII digits,
//     and the engine that made the files does not read Arabic-Indic digits as a number), and a
//     number too large for a double ("1e400").
std::optional<double> numberInText(std::string_view text);

// The number a non-text value stands for: integers, Single/Double, Currency (its decimal value),
// Numeric (decimal), Date/Time (its day count) and Boolean (true -1, false 0, as Jet stores it).
// NULL, texts, bytes and GUIDs give none.
std::optional<double> numberOf(const Value& value);

// Whether a stored value equals a condition value under the rule above. Symmetric.
bool conditionHolds(const Value& stored, const Value& condition);

}  // namespace mdb
