/*
 * Converts text between UTF-8 and the UTF-16 units that the text keys are built from. Decoding
 * stops with an error at the first malformed sequence, while encoding has no failure path.
 */
#include "mdb/keys/utf16_text.h"

namespace mdb::keys {

Result<std::u16string> utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // One unit per byte is an upper bound, since even a 4-byte sequence yields only two units.
  out.reserve(text.size());
  size_t i = 0;
  // Captures `i` by reference; as `i` moves only after a whole sequence, the message gives the
  // offset of the lead byte.
  auto bad = [&] {
    return Status::error(ErrorCode::InvalidArgument, "text is not valid UTF-8 at byte " + std::to_string(i));
  };
  while (i < text.size()) {
    uint8_t lead = static_cast<uint8_t>(text[i]);
    uint32_t cp = 0;
    size_t extra = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F, extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F, extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07, extra = 3;
    } else {
      return bad();
    }
    // Must precede the loop, which reads up to text[i + extra]. E2 82 at the end of the text needs
    // index 2 of a size of 2 and is refused.
    if (i + extra >= text.size()) return bad();  // sequence cut short
    for (size_t k = 1; k <= extra; ++k) {
      uint8_t next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return bad();
      cp = cp << 6 | (next & 0x3F);
    }
    // Reject overlong forms and values past U+10FFFF.
    static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0 with one continuation byte, below the minimum of 0x80, so it is refused.
    if (cp < kMinimum[extra] || cp > 0x10FFFF) return bad();
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give D83D DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += extra + 1;
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      // The low half was consumed with the high one, so it must be skipped.
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | cp >> 6));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // The shift binds tighter than the OR: U+20AC becomes E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | cp >> 12));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | cp >> 18));
      out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace mdb::keys
