// The text of the index code tables, embedded at build time (see embed_code_tables.cmake).
#pragma once

#include <string_view>

namespace mdb::keys {

// General 97 (Jet 3): 256 lines for units U+0000..U+00FF, and the 27 "unicode,byte" mappings
// that fold CP1252's 0x80-0x9F characters back onto their byte's line.
std::string_view general97Codes();
std::string_view general97Mappings();
// General legacy (Jet 4, sort version 0) and General (sort version 1): 256 base lines plus one
// line per unit U+0100..U+FFFF without the surrogates.
std::string_view generalLegacyCodes();
std::string_view generalLegacyExtCodes();
std::string_view generalCodes();
std::string_view generalExtCodes();

}  // namespace mdb::keys
