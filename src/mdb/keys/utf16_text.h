// UTF-8 <-> UTF-16 for index keys: the code tables work on UTF-16 units, values arrive as UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "mdb/status.h"

namespace mdb::keys {

// Decodes UTF-8. A lone surrogate written as a 3-byte sequence (as utf16ToUtf8 produces for
// Jet 4 text holding half a pair) is taken back as that unit, so such text round-trips.
// Malformed UTF-8 is InvalidArgument.
Result<std::u16string> utf8ToUtf16(std::string_view text);

// Encodes UTF-16; a lone surrogate becomes its 3-byte form instead of being lost.
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace mdb::keys
