// Windows' best fit: the byte its own conversion stores for a character a single-byte ANSI code
// page does not hold ("٣" U+0663 as the digit '3' in code page 1256, "é" as 'e' in 1256's
// Latin range). Access writes Jet 3 text through that conversion, so a file it wrote holds these
// bytes for such characters; the engine stores the same instead of refusing the text.
#pragma once

#include <cstdint>
#include <optional>

namespace mdb::internal {

// The best-fit byte of a UTF-16 unit in a Windows code page (874, 1250-1258); none when the page
// has no best fit for it, or maps it only onto a control byte.
std::optional<uint8_t> bestFitByte(uint16_t codePage, char16_t unit);

}  // namespace mdb::internal
