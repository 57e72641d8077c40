// How a value handed to a field becomes the field's own type, and how a condition compares with a
// stored value: the host engine's conversions, shared by every Store so that a school in memory
// behaves like a school in a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mdb/status.h"
#include "mdb/value.h"
#include "mdb/value_equality.h"

namespace data {

// The number a text holds, and the number any other value stands for: the engine's one rule
// (mdb/value_equality.h), so that a text written into a number field, a text compared with a
// number and a number read back from a text agree everywhere.
using mdb::numberInText;
inline std::optional<double> numericValue(const mdb::Value& value) { return mdb::numberOf(value); }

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
mdb::Result<mdb::Value> convertForField(const mdb::Value& value, mdb::ColumnType type, const std::string& fieldName);

// Whether a stored value equals a condition value: the engine's equality rule
// (mdb::conditionHolds), which the file store's filtered read applies too.
inline bool conditionMatches(const mdb::Value& stored, const mdb::Value& condition) {
  return mdb::conditionHolds(stored, condition);
}

bool isTextType(mdb::ColumnType type);

}  // namespace data
