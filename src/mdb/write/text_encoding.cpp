/*
 * Converts text between UTF-8, UTF-16, Windows code pages and the Jet 4 text form. UTF-16 is the
 * hub: code page conversions pass through it in both directions, using an ICU converter opened for
 * each call. The UTF conversions replace malformed input with U+FFFD, while the code page
 * functions report failure through their Result.
 */
#include "mdb/write/text_encoding.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <memory>

namespace mdb::write {

// Does not fail: a malformed sequence becomes U+FFFD and clears valid. Callers that must refuse
// bad input pass valid; it may be null.
std::u16string utf8ToUtf16(std::string_view utf8, bool* valid) {
  std::u16string out;
  // UTF-16 needs at most one unit for each UTF-8 byte, so this reserve is enough.
  out.reserve(utf8.size());
  if (valid) *valid = true;
  int32_t i = 0;
  const int32_t n = static_cast<int32_t>(utf8.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(utf8.data()), i, n, c);
    if (c < 0) {
      if (valid) *valid = false;
      c = 0xFFFD;
    }
    // Above U+FFFF a character takes two units: U+1F600 becomes D83D DE00.
    if (c > 0xFFFF) {
      out.push_back(static_cast<char16_t>(U16_LEAD(c)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 2);
  size_t i = 0;
  while (i < utf16.size()) {
    uint32_t c = utf16[i++];
    // A lead followed by a trail is joined and both units are consumed. A surrogate without its
    // partner becomes U+FFFD, so U8_APPEND is given only valid code points.
    if (U16_IS_LEAD(c) && i < utf16.size() && U16_IS_TRAIL(utf16[i])) c = U16_GET_SUPPLEMENTARY(c, utf16[i++]);
    else if (U16_IS_SURROGATE(c)) c = 0xFFFD;
    uint8_t buf[4];
    int32_t len = 0;
    UBool err = false;
    U8_APPEND(buf, len, 4, c, err);
    (void)err;
    out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(len));
  }
  return out;
}

namespace {
// Lets the smart pointer close the converter on every return path.
struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Result<Converter> openCodePage(uint16_t codePage) {
  UErrorCode err = U_ZERO_ERROR;
  // ICU knows these pages by names such as windows-1252.
  std::string name = "windows-" + std::to_string(codePage);
  Converter conv(ucnv_open(name.c_str(), &err));
  if (U_FAILURE(err) || !conv)
    return Status::error(ErrorCode::Unsupported, "code page " + std::to_string(codePage) + " is not known");
  return conv;
}
}  // namespace

Result<std::vector<uint8_t>> encodeCodePage(std::string_view utf8, uint16_t codePage) {
  auto conv = openCodePage(codePage);
  if (!conv) return conv.status();
  UErrorCode err = U_ZERO_ERROR;
  // By default ICU writes a substitute for a character the page lacks. Stopping turns that into an
  // error, so text is not altered silently.
  ucnv_setFromUCallBack(conv->get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  bool valid = true;
  std::u16string u16 = utf8ToUtf16(utf8, &valid);
  if (!valid) return Status::error(ErrorCode::InvalidArgument, "text is not valid UTF-8");
  std::vector<uint8_t> out(u16.size() * 4 + 8);
  err = U_ZERO_ERROR;
  int32_t len = ucnv_fromUChars(conv->get(), reinterpret_cast<char*>(out.data()), static_cast<int32_t>(out.size()),
                                reinterpret_cast<const UChar*>(u16.data()), static_cast<int32_t>(u16.size()), &err);
  if (U_FAILURE(err)) {
    // Find the first character the page cannot hold, to name it in the message.
    for (size_t i = 0; i < u16.size(); ++i) {
      char tmp[8];
      UErrorCode e2 = U_ZERO_ERROR;
      // Clears state left by the failed conversion or the previous unit, so each unit is tried on
      // its own.
      ucnv_reset(conv->get());
      ucnv_fromUChars(conv->get(), tmp, sizeof tmp, reinterpret_cast<const UChar*>(&u16[i]), 1, &e2);
      if (U_FAILURE(e2)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(u16[i]));
        return Status::error(ErrorCode::InvalidArgument, std::string("the character ") + hex +
                                                             " cannot be stored in code page " +
                                                             std::to_string(codePage));
      }
    }
    return Status::error(ErrorCode::InvalidArgument,
                         "text cannot be stored in code page " + std::to_string(codePage));
  }
  out.resize(static_cast<size_t>(len));
  return out;
}

Result<std::string> decodeCodePage(const uint8_t* data, size_t size, uint16_t codePage) {
  auto conv = openCodePage(codePage);
  if (!conv) return conv.status();
  // Sized for two units a byte plus two, then cut to the length ICU reports.
  std::u16string u16(size * 2 + 2, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t len = ucnv_toUChars(conv->get(), reinterpret_cast<UChar*>(u16.data()), static_cast<int32_t>(u16.size()),
                              reinterpret_cast<const char*>(data), static_cast<int32_t>(size), &err);
  if (U_FAILURE(err)) return Status::error(ErrorCode::Corrupt, "text does not decode in code page " + std::to_string(codePage));
  u16.resize(static_cast<size_t>(len));
  return utf16ToUtf8(u16);
}

// Compression needs 3 to 1024 units, each from 0x01 to 0xFF. "abc" becomes FF FE 61 62 63, five
// bytes and not six; at two characters the mark would use up the gain. Other text is written as
// two bytes a unit, low byte first.
std::vector<uint8_t> encodeJet4Text(std::u16string_view text, bool compressAllowed) {
  std::vector<uint8_t> out;
  bool compress = compressAllowed && text.size() >= 3 && text.size() <= 1024;
  // A zero unit also rules out compression, because a 00 byte in compressed text switches modes
  // when it is decoded.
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
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

// After the FF FE mark, a 00 byte switches between one-byte and two-byte units: FF FE 41 00 42 04
// gives "A", then U+0442. Without the mark, the data is two-byte units throughout.
std::u16string decodeJet4Text(const uint8_t* data, size_t size) {
  std::u16string out;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    bool compressed = true;
    size_t i = 2;
    while (i < size) {
      if (data[i] == 0x00) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        out.push_back(data[i++]);
      } else {
        // Half a unit at the end is dropped; the unmarked loop below does the same with an odd
        // last byte.
        if (i + 1 >= size) break;
        out.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        i += 2;
      }
    }
    return out;
  }
  out.reserve(size / 2);
  for (size_t i = 0; i + 1 < size; i += 2) out.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  return out;
}

}  // namespace mdb::write
