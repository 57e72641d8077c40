// UTF-8 <-> UTF-16, the engine's one conversion: Jet 4 keeps text and index keys work in UTF-16
// units, values arrive and leave as UTF-8. The lowest layer of the engine, so the index keys,
// the text codec and the value formats all use it.
//
// Half a surrogate pair is not a character, yet Jet 4 text can hold one. Two rules meet it:
//   Keep     the unit's own 3-byte form (ED A0..BF xx), which utf8ToUtf16 takes back as that
//            unit, so such text round-trips (index keys and their messages);
//   Replace  U+FFFD (values shown or exported, where a readable text matters more).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "mdb/status.h"

namespace mdb::keys {

enum class LoneSurrogate { Keep, Replace };

// Appends one code point's UTF-8 (a surrogate code point as its 3-byte form).
void appendUtf8(char32_t codePoint, std::string& out);
// Appends UTF-16 units as UTF-8: a pair becomes one 4-byte character, half a pair follows `lone`.
void appendUtf8(std::span<const char16_t> units, LoneSurrogate lone, std::string& out);
// The same for UTF-16 little-endian bytes (Jet 4's plain text); a trailing odd byte is no unit
// and is dropped.
void appendUtf16LeAsUtf8(std::span<const uint8_t> bytes, LoneSurrogate lone, std::string& out);

// Encodes UTF-16; by default a lone surrogate becomes its 3-byte form instead of being lost.
std::string utf16ToUtf8(std::u16string_view text, LoneSurrogate lone = LoneSurrogate::Keep);

// Decodes UTF-8. A lone surrogate written as a 3-byte sequence (as utf16ToUtf8 produces for
// Jet 4 text holding half a pair) is taken back as that unit, so such text round-trips.
// Malformed UTF-8 (a stray or missing continuation byte, an overlong form, a value past
// U+10FFFF) is InvalidArgument naming the byte where the bad sequence starts.
Result<std::u16string> utf8ToUtf16(std::string_view text);

// Decodes UTF-8 forgivingly: each malformed sequence (as ICU counts them; a surrogate's 3-byte
// form is malformed here) becomes U+FFFD and clears *valid when given.
std::u16string utf8ToUtf16Replacing(std::string_view text, bool* valid = nullptr);

}  // namespace mdb::keys
