// General legacy / General text keys. Layout of the bytes after the flag:
//   primary codes, 01,
//   extra (accent) codes with a 02 placeholder per earlier character that had none,
//   [01 01 [packed 2-bit flags, FF 02 80 FF 80 [FF]] [01 unprintable records]],
//   00 (descending: 00, everything inverted, then 00).
#include <cstdint>
#include <vector>

#include "mdb/keys/text_key.h"

namespace mdb::keys {

namespace {

constexpr uint8_t kEndText = 0x01;
constexpr uint8_t kEndKey = 0x00;
constexpr uint8_t kExtraPlaceholder = 0x02;
constexpr uint8_t kFlagByteStart = 0x80;
constexpr uint8_t kFlagCodeTrimmed = 3;
constexpr uint8_t kFlagSuffix[] = {0xFF, 0x02, 0x80, 0xFF, 0x80};
constexpr uint8_t kFlagsThenUnprintables = 0xFF;
constexpr uint8_t kUnprintableMid = 0x06;
constexpr uint8_t kSurrogateExtra = 0x3F;

// Codes for half of a surrogate pair are arithmetic, not listed in the tables.
CharCode surrogateCode(char16_t unit) {
  CharCode code;
  code.charClass = CharClass::International;
  uint16_t primary = 0;
  if (unit <= 0xDBFF) {
    primary = static_cast<uint16_t>(unit - 10238);
  } else {
    unsigned offset = (unit - 0xDC00u) % 1024u;
    unsigned shift = offset < 8 ? 9992 : offset < 262 ? 9990 : offset < 516 ? 9988 : offset < 770 ? 9986 : 9984;
    primary = static_cast<uint16_t>(unit - shift);
  }
  code.primaryLength = 2;
  code.primary[0] = static_cast<uint8_t>(primary >> 8);
  code.primary[1] = static_cast<uint8_t>(primary);
  code.extraLength = 1;
  code.extra[0] = kSurrogateExtra;
  return code;
}

// The accent section, with the bookkeeping the unprintable positions depend on.
struct ExtraSection {
  Bytes bytes;
  size_t charsCovered = 0;     // characters the section accounts for (with placeholders)
  size_t leadingModifier = 0;  // 1 when a modifier came before any accent and opened the section
  bool touched = false;
};

}  // namespace

Status appendGeneralTextKey(const CodeTable& table, std::u16string_view text, bool ascending, Bytes& out) {
  text = indexedTextPart(text);
  const size_t start = out.size();
  ExtraSection extra;
  Bytes unprintables;
  std::vector<uint8_t> flags;  // 2-bit codes of Z characters
  size_t position = 0;         // characters that wrote primary bytes so far

  for (char16_t unit : text) {
    const CharCode& listed = table.lookup(unit);
    const CharCode code = listed.charClass == CharClass::Surrogate ? surrogateCode(unit) : listed;
    const size_t before = position;
    if (code.primaryLength > 0) {
      out.insert(out.end(), code.primary.begin(), code.primary.begin() + code.primaryLength);
      ++position;
    }
    if (code.charClass == CharClass::Simple) continue;

    const bool isModifier = code.charClass == CharClass::UnprintableExt && code.value != 0;
    if (code.extraLength > 0 || isModifier) {
      extra.touched = true;
      if (extra.charsCovered < before) {
        extra.bytes.insert(extra.bytes.end(), before - extra.charsCovered, kExtraPlaceholder);
        extra.charsCovered = before;
      }
      if (code.extraLength > 0) {
        extra.bytes.insert(extra.bytes.end(), code.extra.begin(), code.extra.begin() + code.extraLength);
        ++extra.charsCovered;
      } else if (!extra.bytes.empty()) {
        extra.bytes.back() = static_cast<uint8_t>(extra.bytes.back() + code.value);
      } else {
        extra.bytes.push_back(code.value);
        extra.leadingModifier = 1;
      }
    }

    if (code.charClass == CharClass::Unprintable) {
      // The recorded position counts accent bytes written so far (not yet trimmed), as Access does.
      size_t q = before;
      if (extra.touched) q = extra.bytes.size() + (before - extra.charsCovered) - extra.leadingModifier;
      const uint16_t mark = static_cast<uint16_t>(0x8000 | (7 + 4 * q));
      unprintables.push_back(static_cast<uint8_t>(mark >> 8));
      unprintables.push_back(static_cast<uint8_t>(mark));
      unprintables.push_back(kUnprintableMid);
      unprintables.push_back(code.value);
    }

    if (code.charClass == CharClass::InternationalExt) flags.push_back(code.value);
  }

  out.push_back(kEndText);
  while (!extra.bytes.empty() && extra.bytes.back() <= kExtraPlaceholder) extra.bytes.pop_back();
  out.insert(out.end(), extra.bytes.begin(), extra.bytes.end());

  const bool hasFlags = !flags.empty();
  const bool hasUnprintables = !unprintables.empty();
  if (hasFlags || hasUnprintables) {
    out.push_back(kEndText);
    out.push_back(kEndText);
    if (hasFlags) {
      while (!flags.empty() && flags.back() == kFlagCodeTrimmed) flags.pop_back();
      for (size_t i = 0; i < flags.size(); i += 3) {
        uint8_t packed = kFlagByteStart;
        for (size_t k = 0; k < 3 && i + k < flags.size(); ++k)
          packed |= static_cast<uint8_t>(flags[i + k] << ((2 - k) * 2));
        out.push_back(packed);
      }
      // Written even when every flag was trimmed.
      out.insert(out.end(), std::begin(kFlagSuffix), std::end(kFlagSuffix));
      if (hasUnprintables) out.push_back(kFlagsThenUnprintables);
    }
    if (hasUnprintables) {
      out.push_back(kEndText);
      out.insert(out.end(), unprintables.begin(), unprintables.end());
    }
  }

  if (!ascending) {
    out.push_back(kEndKey);
    for (size_t i = start; i < out.size(); ++i) out[i] = static_cast<uint8_t>(~out[i]);
  }
  out.push_back(kEndKey);
  return Status::ok();
}

std::u16string_view indexedTextPart(std::u16string_view text) {
  if (text.size() > kMaxIndexedTextUnits) text = text.substr(0, kMaxIndexedTextUnits);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  return text;
}

}  // namespace mdb::keys
