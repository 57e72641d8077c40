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
// "ab" and "ab  " give the same key. Jet 3 does the same: nwind's Customers.City "Frankfurt a.M. "
// is keyed without the space.
std::u16string_view indexedTextPart(std::u16string_view text);

// Jet 4 General legacy and General (one algorithm, different tables). Appends to `out`.
Status appendGeneralTextKey(const CodeTable& table, std::u16string_view text, bool ascending, Bytes& out);

// Jet 3 General 97. The table is indexed by the CP1252 byte; the text arrives decoded to Unicode
// from the column's code page, and each unit finds its line this way: U+0000-U+00FF directly
// (so CP1252's undefined bytes 0x81, 0x8D, 0x8F, 0x90, 0x9D must be decoded to U+0081 etc., as
// Windows does - that reproduces Access's keys for them), the 27 CP1252 extras (U+0152-U+2122)
// through the mapping file, and anything else is refused (Unsupported) instead of being dropped.
// For CP1256 text this means: the 192 byte values whose character sits at the same byte in CP1252
// (ASCII, the French letters, the punctuation extras) key exactly as in a CP1252 file, whether
// Access 97 keyed the byte or the character; the 64 others (Arabic letters and the like) are
// refused, since nobody knows what Access 97 wrote for them under General.
// ß holds two accent places, as the "ss" it sorts as; Æ/æ and Œ/œ (also two letters that can take
// accents) are refused when an accented letter follows them, since no key Access wrote shows how
// many places they hold (Unsupported, naming the character).
Status appendGeneral97TextKey(const CodeTable& table, std::u16string_view text, bool ascending, Bytes& out);

}  // namespace mdb::keys
