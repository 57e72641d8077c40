// How a value handed to a field becomes the field's own type, and how a condition compares with a
// stored value: the host engine's conversions, shared by every Store so that a school in memory
// behaves like a school in a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mdb/status.h"
#include "mdb/value.h"

namespace data {

// The number a text holds for the engine: blanks around it allowed, an optional sign, digits with
// an optional '.' fraction ("05" -> 5, " 7 " -> 7, "1.5" -> 1.5); anything else, or an empty text,
// holds no number.
std::optional<double> numberInText(std::string_view text);

// The value of any numeric alternative (bool as -1/0, currency, date/time as its day count),
// or nothing for null, texts, bytes and GUIDs.
std::optional<double> numericValue(const mdb::Value& value);

// The value to store when `value` is written into a field of type `type`:
//   - null stays null;
//   - into Byte / Integer / Long: a number or a numeric text, rounded half to even, which must fit
//     the type (0..255, 16-bit, 32-bit);
//   - into Single / Double / Currency / Date/Time: a number or a numeric text;
//   - into Boolean: a number or a numeric text, true when not zero;
//   - into Text / Memo: a text as is; a number as valueText gives it;
//   - anything else (a text that is no number into a numeric field, bytes into a number, a number
//     out of range, any value into a Binary/OLE/GUID/Numeric field) is an InvalidArgument error
//     whose message names the field.
mdb::Result<mdb::Value> convertForField(const mdb::Value& value, mdb::ColumnType type,
                                        const std::string& fieldName);

// Whether a stored value of a field of type `type` equals a condition value, as the engine's
// equality filter decides it:
//   - a null stored value never matches;
//   - a text field: a text condition compares exactly (case-sensitive, no trimming); a numeric
//     condition compares with the number the stored text holds (none: no match);
//   - a numeric field (any number type, Boolean, Date/Time): compares as numbers; a text condition
//     is turned into its number first (none: no match).
bool conditionMatches(const mdb::Value& stored, mdb::ColumnType type, const mdb::Value& condition);

bool isTextType(mdb::ColumnType type);

}  // namespace data
