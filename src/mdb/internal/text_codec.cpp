#include "mdb/internal/text_codec.h"

#include "mdb/internal/best_fit.h"

#include <map>
#include <mutex>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <cstdio>

namespace mdb::internal {

void decodeJet4Text(std::span<const uint8_t> bytes, std::string& out) {
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    // Compressed: runs of one-byte characters and of UCS-2 characters, split by 0x00 toggles.
    // The value is one UTF-16 sequence whatever its runs, so the units are gathered first: a
    // surrogate pair split by toggles is still one character (as the writer reads it back).
    std::u16string units;
    units.reserve(n);
    bool compressed = true;
    size_t i = 2;
    while (i < n) {
      if (p[i] == 0x00) {
        compressed = !compressed;
        ++i;
        continue;
      }
      if (compressed) {
        units.push_back(p[i]);
        ++i;
      } else {
        // A UCS-2 run ends at the toggle byte; a toggle always sits on a character boundary
        // because the first byte of a stored character is non-zero. A dangling half is dropped.
        if (i + 1 >= n) break;
        units.push_back(static_cast<char16_t>(p[i] | (p[i + 1] << 8)));
        i += 2;
      }
    }
    appendUtf16AsUtf8(units, out);
    return;
  }
  // Plain UCS-2 little-endian.
  keys::appendUtf16LeAsUtf8(bytes, keys::LoneSurrogate::Replace, out);
}

// The whole text is stored one way or the other. This encoder writes no toggles, so a single
// character above U+00FF makes the entire value plain.
std::vector<uint8_t> encodeJet4Text(std::u16string_view text, bool compressAllowed) {
  std::vector<uint8_t> out;
  // The two marker bytes pay off from three characters on: three take 5 bytes instead of 6, while
  // two would take 4 either way. Texts over 1024 units stay plain.
  bool compress = compressAllowed && text.size() >= 3 && text.size() <= 1024;
  // U+0000 rules compression out because its byte would be read back as a toggle.
  for (char16_t c : text)
    if (c < 0x0001 || c > 0x00FF) compress = false;
  if (compress) {
    out.reserve(text.size() + 2);
    out.push_back(0xFF);
    out.push_back(0xFE);
    for (char16_t c : text) out.push_back(static_cast<uint8_t>(c));
    return out;
  }
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    // The low byte goes first, so U+0627 is stored as 27 06, the order appendUcs2 reads.
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

namespace {

// Owns one ICU converter and closes it when the scope ends, so early error returns leak nothing.
// Pass it by reference: a copy would close the same handle twice.
struct IcuConverter {
  UConverter* conv = nullptr;
  ~IcuConverter() {
    if (conv) ucnv_close(conv);
  }
};

// Expects c to be empty, since the handle is overwritten. After a failure conv is null again, so
// the same object can be tried with the next name.
bool openConverter(const std::string& name, IcuConverter& c) {
  UErrorCode err = U_ZERO_ERROR;
  c.conv = ucnv_open(name.c_str(), &err);
  if (U_FAILURE(err) || !c.conv) {
    if (c.conv) ucnv_close(c.conv);
    c.conv = nullptr;
    return false;
  }
  return true;
}

}  // namespace

Result<std::shared_ptr<const CodePageText>> CodePageText::forCodePage(uint16_t codePage) {
  static std::mutex mutex;
  static std::map<uint16_t, std::shared_ptr<const CodePageText>> cache;
  // The lock is held through the whole build, so two threads asking for the same page cannot both
  // construct it. A page ICU does not know is not remembered, and the next call tries it again.
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = cache.find(codePage); it != cache.end()) return it->second;

  IcuConverter conv;
  std::string icuName;
  // For 1252 the names tried are windows-1252, cp1252 and ibm-1252, and the first that opens wins.
  // It is kept in icuName_ so that later converters use the same table.
  for (std::string candidate :
       {"windows-" + std::to_string(codePage), "cp" + std::to_string(codePage), "ibm-" + std::to_string(codePage)}) {
    if (openConverter(candidate, conv)) {
      icuName = candidate;
      break;
    }
  }
  if (!conv.conv)
    return Status::error(ErrorCode::Unsupported, "code page " + std::to_string(codePage) + " is not known to ICU");

  auto text = std::shared_ptr<CodePageText>(new CodePageText());
  text->codePage_ = codePage;
  text->icuName_ = icuName;
  text->singleByte_ = ucnv_getMaxCharSize(conv.conv) == 1;
  if (text->singleByte_) {
    for (int b = 0; b < 256; ++b) {
      char in = static_cast<char>(b);
      UChar units[4];
      UErrorCode err = U_ZERO_ERROR;
      // Clears any state the previous byte left, so that each entry depends on its own byte alone.
      ucnv_reset(conv.conv);
      int32_t n = ucnv_toUChars(conv.conv, units, 4, &in, 1, &err);
      std::string utf8;
      // A byte that fails or yields nothing is stored as U+FFFD, so no table entry stays empty and
      // decode never loses a byte silently.
      if (U_SUCCESS(err) && n > 0)
        appendUtf16AsUtf8(std::span<const char16_t>(reinterpret_cast<const char16_t*>(units), size_t(n)), utf8);
      else appendCodePointUtf8(0xFFFD, utf8);
      text->utf8OfByte_[b] = std::move(utf8);
    }
  }
  // The object goes into the cache only once its table is complete. It is const from then on,
  // which lets callers read it without the lock.
  cache[codePage] = text;
  return std::shared_ptr<const CodePageText>(text);
}

void CodePageText::decode(std::span<const uint8_t> bytes, std::string& out) const {
  if (singleByte_) {
    for (uint8_t b : bytes) {
      if (b < 0x80 && utf8OfByte_[b].size() == 1) out.push_back(static_cast<char>(b));
      else out += utf8OfByte_[b];
    }
    return;
  }
  // A UConverter carries state and must not be used by two threads at once, while this object is
  // shared, so each call opens its own.
  IcuConverter conv;
  if (!openConverter(icuName_, conv)) {
    appendCodePointUtf8(0xFFFD, out);
    return;
  }
  std::vector<UChar> units(bytes.size() * 2 + 4);
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(conv.conv, units.data(), static_cast<int32_t>(units.size()),
                            reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()), &err);
  // When the call as a whole fails, one U+FFFD stands for the entire value and no partial text is
  // appended.
  if (U_FAILURE(err)) {
    appendCodePointUtf8(0xFFFD, out);
    return;
  }
  appendUtf16AsUtf8(std::span<const char16_t>(reinterpret_cast<const char16_t*>(units.data()), size_t(n)), out);
}

namespace {

// Whether the text holds a character ICU may silently drop when converting (see encodeEach).
bool hasDefaultIgnorable(std::u16string_view units) {
  // Works on whole code points, since U16_NEXT advances i by two for a surrogate pair.
  for (size_t i = 0; i < units.size();) {
    UChar32 cp;
    U16_NEXT(units.data(), i, units.size(), cp);
    if (u_hasBinaryProperty(cp, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return true;
  }
  return false;
}

// Encodes units character by character (a surrogate pair stays whole), taking Windows' best fit
// for a character the page does not hold when allowed. Returns the first character it could not
// store (out then holds the bytes before it), or none.
std::optional<char32_t> encodeEach(UConverter* conv, uint16_t codePage, std::u16string_view units, Unheld unheld,
                                   std::vector<uint8_t>& out) {
  // The caller must have installed the stop callback on conv. With ICU's default one an unheld
  // character would come back as a substitution byte, and the n > 0 test below would accept it.
  for (size_t i = 0; i < units.size();) {
    size_t length = U16_IS_LEAD(units[i]) && i + 1 < units.size() && U16_IS_TRAIL(units[i + 1]) ? 2 : 1;
    char bytes[16];
    UErrorCode err = U_ZERO_ERROR;
    ucnv_reset(conv);
    int32_t n = ucnv_fromUChars(conv, bytes, sizeof bytes, reinterpret_cast<const UChar*>(units.data() + i),
                                static_cast<int32_t>(length), &err);
    // ICU drops a default-ignorable character it has no byte for (a zero-width space, a bidi
    // isolate) without an error: that is a character lost, so it counts as not held.
    if (U_SUCCESS(err) && n > 0) {
      out.insert(out.end(), bytes, bytes + n);
    } else {
      std::optional<uint8_t> fit;
      // The best-fit lookup takes a single UTF-16 unit, so a character stored as a surrogate pair
      // has none and is reported instead.
      if (unheld == Unheld::BestFit && length == 1) fit = bestFitByte(codePage, units[i]);
      if (!fit) return length == 2 ? U16_GET_SUPPLEMENTARY(units[i], units[i + 1]) : char32_t(units[i]);
      out.push_back(*fit);
    }
    i += length;
  }
  return std::nullopt;
}

}  // namespace

// Tries the whole string in one ICU call, and goes through encodeEach only if that fails or may
// have lost a character.
Result<std::vector<uint8_t>> CodePageText::encode(std::string_view utf8, Unheld unheld) const {
  IcuConverter conv;
  if (!openConverter(icuName_, conv))
    return Status::error(ErrorCode::Unsupported, "code page " + std::to_string(codePage_) + " is not known to ICU");
  UErrorCode err = U_ZERO_ERROR;
  // Makes ICU report an unheld character as an error instead of writing its substitute.
  ucnv_setFromUCallBack(conv.conv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  bool valid = true;
  std::u16string units = utf8ToUtf16(utf8, &valid);
  // Checked before any encoding, so the U+FFFD that utf8ToUtf16 puts in for bad input is not taken
  // for part of the text.
  if (!valid) return Status::error(ErrorCode::InvalidArgument, "text is not valid UTF-8");
  std::vector<uint8_t> out(units.size() * 4 + 8);
  err = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(conv.conv, reinterpret_cast<char*>(out.data()), static_cast<int32_t>(out.size()),
                              reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()), &err);
  // Success alone is not enough: ICU also reports it after dropping an ignorable character. Such
  // texts are encoded again one character at a time, where an empty result shows the loss.
  if (U_SUCCESS(err) && !hasDefaultIgnorable(units)) {
    out.resize(static_cast<size_t>(n));
    return out;
  }
  // Some character is not held: the slow way, a character at a time.
  out.clear();
  if (auto refused = encodeEach(conv.conv, codePage_, units, unheld, out)) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(*refused));
    return Status::error(ErrorCode::InvalidArgument,
                         std::string("the character ") + hex + " cannot be stored in code page " + std::to_string(codePage_));
  }
  return out;
}

// Runs encodeEach from the start and discards the bytes, so its answer follows the same rules as a
// BestFit encode. U+FFFD is also the answer when the converter cannot be opened.
std::optional<char32_t> CodePageText::firstUnstorable(std::string_view utf8) const {
  bool valid = true;
  std::u16string units = utf8ToUtf16(utf8, &valid);
  IcuConverter conv;
  if (!valid || !openConverter(icuName_, conv)) return U'\uFFFD';
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setFromUCallBack(conv.conv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  std::vector<uint8_t> scratch;
  return encodeEach(conv.conv, codePage_, units, Unheld::BestFit, scratch);
}

Result<std::vector<uint8_t>> encodeCodePage(std::string_view utf8, uint16_t codePage) {
  auto text = CodePageText::forCodePage(codePage);
  if (!text) return text.status();
  // The default Refuse applies here, so a name or probe is not changed to a best-fit character.
  return (*text)->encode(utf8);
}

Result<std::string> decodeCodePage(std::span<const uint8_t> bytes, uint16_t codePage) {
  auto text = CodePageText::forCodePage(codePage);
  if (!text) return text.status();
  std::string out;
  (*text)->decode(bytes, out);
  return out;
}

}  // namespace mdb::internal
