// General 97 text keys: primary codes, then either 00 or a nibble stream of accent codes
// (0, per accented character: a 2 for each "significant" character since the previous accent,
// then the accent's nibble; closing 0; packed high nibble first). Descending inverts all of it.
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "mdb/keys/text_key.h"
#include "mdb/keys/utf16_text.h"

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

constexpr size_t kPlacesUnknown = std::numeric_limits<size_t>::max();

// The code table lists ß, Æ/æ and Œ/œ as simple (primaries of "ss", "ae", "oe", no nibble of their
// own), but Access 97 sorts them as the two letters, and each of those letters is one that can take
// an accent, so the character may hold accent places. That only shows when an accented letter
// follows. For ß it is two places: nwind's "Plutzer Lebensmittelgroßmärkte AG" has eleven
// placeholder nibbles before the ä's accent, nine for the significant letters before it and two for
// the ß. No key Access wrote shows æ or œ before an accent, so their count is unknown.
size_t accentPlacesOf(char16_t unit) {
  switch (unit) {
    case u'\u00DF': return 2;
    case u'\u00C6':
    case u'\u00E6':
    case u'\u0152':
    case u'\u0153': return kPlacesUnknown;
    default: return 0;
  }
}

}  // namespace

Status appendGeneral97TextKey(const CodeTable& table, std::u16string_view text, bool ascending, Bytes& out) {
  text = indexedTextPart(text);
  const size_t start = out.size();
  std::vector<uint8_t> nibbles;
  size_t significantSinceAccent = 0;
  std::optional<char16_t> placesUnknownFor;  // set until an accent would need its count

  for (char16_t unit : text) {
    const CharCode& code = table.lookup(unit);
    switch (code.charClass) {
      case CharClass::Ignored: break;
      case CharClass::Simple:
        out.insert(out.end(), code.primary.begin(), code.primary.begin() + code.primaryLength);
        if (const size_t places = accentPlacesOf(unit); places == kPlacesUnknown) {
          if (!placesUnknownFor) placesUnknownFor = unit;
        } else {
          significantSinceAccent += places;
        }
        break;
      case CharClass::Significant:
        out.insert(out.end(), code.primary.begin(), code.primary.begin() + code.primaryLength);
        ++significantSinceAccent;
        break;
      case CharClass::International:
        if (placesUnknownFor) {
          // Guessing the count would put the key among the wrong neighbours in Access's index.
          out.resize(start);
          const char16_t unknown = *placesUnknownFor;
          return Status::error(ErrorCode::Unsupported, "character " + unitName(unknown) + " (" +
                                                           utf16ToUtf8(std::u16string_view(&unknown, 1)) +
                                                           ") before an accented letter has no known General 97 key");
        }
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
