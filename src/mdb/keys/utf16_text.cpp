#include "mdb/keys/utf16_text.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace mdb::keys {

namespace {

// UTF-16 little-endian bytes seen as units, for ICU's U16_ macros.
struct LittleEndianUnits {
  const uint8_t* bytes;
  char16_t operator[](size_t i) const {
    return static_cast<char16_t>(bytes[2 * i] | static_cast<unsigned>(bytes[2 * i + 1]) << 8);
  }
};

template <class Units>
void appendUnits(const Units& units, size_t length, LoneSurrogate lone, std::string& out) {
  for (size_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(units, i, length, c);  // half a pair comes back as the unit itself
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (U_IS_SURROGATE(c) && lone == LoneSurrogate::Replace) c = 0xFFFD;
    appendUtf8(static_cast<char32_t>(c), out);
  }
}

void appendUnit(UChar32 c, std::u16string& out) {
  char16_t units[U16_MAX_LENGTH];
  size_t length = 0;
  U16_APPEND_UNSAFE(units, length, c);
  out.append(units, length);
}

// ICU's U8_NEXT refuses a surrogate's 3-byte form (ED A0..BF 80..BF) as it must for UTF-8; it is
// how LoneSurrogate::Keep writes half a pair, so the strict decoder takes it back by hand.
bool isSurrogateForm(const uint8_t* s, size_t length) {
  return length >= 3 && s[0] == 0xED && s[1] >= 0xA0 && s[1] <= 0xBF && U8_IS_TRAIL(s[2]);
}

}  // namespace

void appendUtf8(char32_t codePoint, std::string& out) {
  char bytes[U8_MAX_LENGTH];
  size_t length = 0;
  U8_APPEND_UNSAFE(bytes, length, codePoint);  // unlike U8_APPEND, writes a surrogate's 3-byte form
  out.append(bytes, length);
}

void appendUtf8(std::span<const char16_t> units, LoneSurrogate lone, std::string& out) {
  appendUnits(units, units.size(), lone, out);
}

void appendUtf16LeAsUtf8(std::span<const uint8_t> bytes, LoneSurrogate lone, std::string& out) {
  appendUnits(LittleEndianUnits{bytes.data()}, bytes.size() / 2, lone, out);
}

std::string utf16ToUtf8(std::u16string_view text, LoneSurrogate lone) {
  std::string out;
  out.reserve(text.size());
  appendUtf8(std::span<const char16_t>(text.data(), text.size()), lone, out);
  return out;
}

Result<std::u16string> utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const size_t length = text.size();
  for (size_t i = 0; i < length;) {
    const size_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      if (!isSurrogateForm(s + start, length - start))
        return Status::error(ErrorCode::InvalidArgument, "text is not valid UTF-8 at byte " + std::to_string(start));
      c = (s[start] & 0x0F) << 12 | (s[start + 1] & 0x3F) << 6 | (s[start + 2] & 0x3F);
      i = start + 3;
    }
    appendUnit(c, out);
  }
  return out;
}

std::u16string utf8ToUtf16Replacing(std::string_view text, bool* valid) {
  std::u16string out;
  out.reserve(text.size());
  if (valid) *valid = true;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t i = 0; i < text.size();) {
    UChar32 c;
    U8_NEXT(s, i, text.size(), c);
    if (c < 0) {
      if (valid) *valid = false;
      c = 0xFFFD;
    }
    appendUnit(c, out);
  }
  return out;
}

}  // namespace mdb::keys
