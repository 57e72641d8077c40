// Text as Jet stores it, to and from UTF-8; the one codec the reader and the writer share.
//   Jet 3: bytes in the database's code page (1252 Western, 1256 Arabic, any ICU knows). A value
//          with a character the page cannot hold is stored as Windows stores it where Windows has
//          a best fit for it (see best_fit.h), and refused otherwise, never turned into question
//          marks.
//   Jet 4: UCS-2 little-endian, or "compressed": FF FE, then one byte per character, with each
//          0x00 byte switching between one-byte and two-byte characters.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mdb/keys/utf16_text.h"
#include "mdb/status.h"

namespace mdb::internal {

// What encoding does with a character the code page does not hold.
enum class Unheld {
  Refuse,   // names and probes: the text must round-trip exactly
  BestFit,  // stored values: Windows' best fit where it has one, else refuse
};

class CodePageText {
 public:
  // A converter for a Windows code page; Unsupported when ICU does not know it.
  static Result<std::shared_ptr<const CodePageText>> forCodePage(uint16_t codePage);

  uint16_t codePage() const { return codePage_; }
  // Appends the UTF-8 form of bytes in this code page to out.
  void decode(std::span<const uint8_t> bytes, std::string& out) const;
  // The code-page bytes of a UTF-8 text; InvalidArgument for text that is not UTF-8 or that
  // has a character the page cannot hold (the message names the first such character).
  Result<std::vector<uint8_t>> encode(std::string_view utf8, Unheld unheld = Unheld::Refuse) const;
  // The first character of a UTF-8 text that encode(text, BestFit) would refuse; none when the
  // whole text can be stored (U+FFFD stands for a text that is not UTF-8).
  std::optional<char32_t> firstUnstorable(std::string_view utf8) const;

 private:
  CodePageText() = default;
  uint16_t codePage_ = 0;
  std::string icuName_;
  bool singleByte_ = false;
  // For single-byte code pages, the UTF-8 of each byte, so decoding needs no ICU call per value.
  std::array<std::string, 256> utf8OfByte_;
};

// The text codec's names for the engine's one UTF-8 <-> UTF-16 conversion (mdb/keys/utf16_text.h),
// under the rule for values: half a surrogate pair becomes U+FFFD.
inline void appendUtf16AsUtf8(std::span<const char16_t> units, std::string& out) {
  keys::appendUtf8(units, keys::LoneSurrogate::Replace, out);
}
inline void appendCodePointUtf8(uint32_t cp, std::string& out) { keys::appendUtf8(static_cast<char32_t>(cp), out); }
inline std::string utf16ToUtf8(std::u16string_view units) {
  return keys::utf16ToUtf8(units, keys::LoneSurrogate::Replace);
}

// The same through the converter of a code page (for one-off names and probes); Unsupported
// when ICU does not know the page.
Result<std::vector<uint8_t>> encodeCodePage(std::string_view utf8, uint16_t codePage);
Result<std::string> decodeCodePage(std::span<const uint8_t> bytes, uint16_t codePage);

// Appends the UTF-8 of a Jet 4 text value (plain UCS-2 or compressed) to out.
void decodeJet4Text(std::span<const uint8_t> bytes, std::string& out);
// Jet 4 text value bytes. Compression is used only when the column allows it and every
// character fits one byte (U+0001..U+00FF), so Arabic text is always stored plain.
std::vector<uint8_t> encodeJet4Text(std::u16string_view text, bool compressAllowed);

// UTF-8 to UTF-16; each invalid sequence becomes U+FFFD and clears *valid when given.
inline std::u16string utf8ToUtf16(std::string_view utf8, bool* valid = nullptr) {
  return keys::utf8ToUtf16Replacing(utf8, valid);
}

}  // namespace mdb::internal
