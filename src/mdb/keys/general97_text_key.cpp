// General 97 text keys: primary codes, then either 00 or a nibble stream of accent codes
// (0, per accented character: a 2 for each "significant" character since the previous accent,
// then the accent's nibble; closing 0; packed high nibble first). Descending inverts all of it.
#include <cstdio>
#include <vector>

#include "mdb/keys/text_key.h"

namespace mdb::keys {

namespace {

constexpr uint8_t kNoAccents = 0x00;
constexpr uint8_t kAccentBounds = 0x0;
constexpr uint8_t kAccentPlaceholder = 0x2;

std::string unitName(char16_t unit) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(unit));
  return buf;
}

}  // namespace

Status appendGeneral97TextKey(const CodeTable& table, std::u16string_view text, bool ascending, Bytes& out) {
  text = indexedTextPart(text);
  const size_t start = out.size();
  std::vector<uint8_t> nibbles;
  size_t significantSinceAccent = 0;

  for (char16_t unit : text) {
    const CharCode& code = table.lookup(unit);
    switch (code.charClass) {
      case CharClass::Ignored: break;
      case CharClass::Simple:
        out.insert(out.end(), code.primary.begin(), code.primary.begin() + code.primaryLength);
        break;
      case CharClass::Significant:
        out.insert(out.end(), code.primary.begin(), code.primary.begin() + code.primaryLength);
        ++significantSinceAccent;
        break;
      case CharClass::International:
        out.insert(out.end(), code.primary.begin(), code.primary.begin() + code.primaryLength);
        if (nibbles.empty()) nibbles.push_back(kAccentBounds);
        nibbles.insert(nibbles.end(), significantSinceAccent, kAccentPlaceholder);
        nibbles.push_back(code.extra[0] & 0x0F);
        significantSinceAccent = 0;
        break;
      default:
        // Jackcess would drop such a character silently; what Access 97 writes for it is not
        // known, so a key built without it could sit in the wrong place.
        out.resize(start);
        return Status::error(ErrorCode::Unsupported,
                             "character " + unitName(unit) + " has no code in the General 97 index table");
    }
  }

  if (nibbles.empty()) {
    out.push_back(kNoAccents);
  } else {
    nibbles.push_back(kAccentBounds);
    for (size_t i = 0; i < nibbles.size(); i += 2) {
      uint8_t low = i + 1 < nibbles.size() ? nibbles[i + 1] : 0;
      out.push_back(static_cast<uint8_t>(nibbles[i] << 4 | low));
    }
  }

  if (!ascending)
    for (size_t i = start; i < out.size(); ++i) out[i] = static_cast<uint8_t>(~out[i]);
  return Status::ok();
}

}  // namespace mdb::keys
