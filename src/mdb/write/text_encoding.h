// Text as the two formats store it. Jet 3 keeps bytes in the database's code page (1256 for
// Arabic schools), so text the code page cannot hold must be refused rather than turned into
// question marks. Jet 4 keeps UCS-2, optionally in Access's "compressed" one-byte form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mdb/status.h"

namespace mdb::write {

std::u16string utf8ToUtf16(std::string_view utf8, bool* valid = nullptr);
std::string utf16ToUtf8(std::u16string_view utf16);

// Bytes in a Windows code page; an error names the first character the page cannot hold.
Result<std::vector<uint8_t>> encodeCodePage(std::string_view utf8, uint16_t codePage);
Result<std::string> decodeCodePage(const uint8_t* data, size_t size, uint16_t codePage);

// Jet 4 text value bytes. Compression is used only when the column allows it and every
// character fits one byte (U+0001..U+00FF), so Arabic text is always stored plain.
std::vector<uint8_t> encodeJet4Text(std::u16string_view text, bool compressAllowed);
// Accepts both the plain and the compressed form (with its mode toggles).
std::u16string decodeJet4Text(const uint8_t* data, size_t size);

}  // namespace mdb::write
