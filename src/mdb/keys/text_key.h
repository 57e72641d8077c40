// Text and Memo index keys: the code string that follows the column's flag byte.
#pragma once

#include <string_view>

#include "mdb/keys/code_table.h"
#include "mdb/status.h"
#include "mdb/value.h"

namespace mdb::keys {

// Access indexes at most this many UTF-16 units of a Text or Memo value.
inline constexpr size_t kMaxIndexedTextUnits = 255;

// What Access keys on: the first 255 units, then without trailing spaces (only U+0020), so
// "ab" and "ab  " give the same key.
std::u16string_view indexedTextPart(std::u16string_view text);

// Jet 4 General legacy and General (one algorithm, different tables). Appends to `out`.
Status appendGeneralTextKey(const CodeTable& table, std::u16string_view text, bool ascending,
                            Bytes& out);

// Jet 3 General 97. Refuses a unit the table has no code for (see CodeTable's Unknown class).
Status appendGeneral97TextKey(const CodeTable& table, std::u16string_view text, bool ascending,
                              Bytes& out);

}  // namespace mdb::keys
