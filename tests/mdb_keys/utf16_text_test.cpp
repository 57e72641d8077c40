// The engine's one UTF-8 <-> UTF-16 conversion: well-formed text both ways, half a surrogate pair
// under either rule (its 3-byte form must come back as the same unit), and malformed UTF-8, which
// the strict decoder refuses at the byte where the bad sequence starts and the forgiving one
// replaces.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "mdb/keys/utf16_text.h"

namespace mdb::keys {
namespace {

struct WellFormed {
  const char* what;
  std::u16string units;
  std::string kept;      // LoneSurrogate::Keep, and what utf8ToUtf16 reads back as `units`
  std::string replaced;  // LoneSurrogate::Replace
};

TEST(Utf16Text, EncodesAndReadsBack) {
  const std::u16string loneHigh(1, char16_t{0xD800}), loneLow(1, char16_t{0xDFFF});
  const WellFormed cases[] = {
      {"empty", u"", "", ""},
      {"ASCII", u"Ab 1", "Ab 1", "Ab 1"},
      {"two-byte", u"Caf\u00E9", "Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"Arabic", u"\u0645\u062D\u0645\u062F", "محمد", "محمد"},
      {"last of the three-byte range", u"\uFFFF", "\xEF\xBF\xBF", "\xEF\xBF\xBF"},
      {"a pair is one four-byte character", u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"highest code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"lone high surrogate", loneHigh, "\xED\xA0\x80", "\xEF\xBF\xBD"},
      {"lone low surrogate", loneLow, "\xED\xBF\xBF", "\xEF\xBF\xBD"},
      {"high surrogate at the end", u"a" + loneHigh, "a\xED\xA0\x80", "a\xEF\xBF\xBD"},
      {"low before high is two halves", loneLow + loneHigh + u"!", "\xED\xBF\xBF\xED\xA0\x80!",
       "\xEF\xBF\xBD\xEF\xBF\xBD!"},
  };
  for (const WellFormed& c : cases) {
    EXPECT_EQ(utf16ToUtf8(c.units), c.kept) << c.what;
    EXPECT_EQ(utf16ToUtf8(c.units, LoneSurrogate::Replace), c.replaced) << c.what;
    // Jet 4's plain text: the same units as little-endian bytes.
    std::vector<uint8_t> bytes;
    for (char16_t u : c.units) bytes.insert(bytes.end(), {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8)});
    std::string fromBytes;
    appendUtf16LeAsUtf8(bytes, LoneSurrogate::Replace, fromBytes);
    EXPECT_EQ(fromBytes, c.replaced) << c.what;
    auto back = utf8ToUtf16(c.kept);
    ASSERT_TRUE(back.isOk()) << c.what << ": " << back.status().message();
    EXPECT_TRUE(*back == c.units) << c.what;
  }
}

struct Malformed {
  const char* what;
  std::string utf8;
  size_t badByte;           // where the strict decoder says the bad sequence starts
  std::u16string replaced;  // what the forgiving decoder makes of it
};

TEST(Utf16Text, MalformedUtf8IsRefusedOrReplaced) {
  const std::u16string r(1, char16_t{0xFFFD});
  const Malformed cases[] = {
      {"stray continuation byte", "a\x80", 1, u"a" + r},
      {"byte that never starts a sequence", "ab\xFF", 2, u"ab" + r},
      {"two-byte cut short", "a\xD9", 1, u"a" + r},
      {"three-byte cut short", "\xE2\x82", 0, r},
      {"four-byte cut short", "\xF0\x9F\x98", 0, r},
      {"surrogate form cut short", "\xED\xA0", 0, r + r},
      {"continuation missing", "\xD9\x41", 0, r + u"A"},
      {"overlong two-byte", "\xC0\xAF", 0, r + r},
      {"overlong three-byte", "\xE0\x80\xAF", 0, r + r + r},
      {"overlong four-byte", "\xF0\x80\x80\xAF", 0, r + r + r + r},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0, r + r + r + r},
      {"lead past U+10FFFF", "x\xF5\x80\x80\x80", 1, u"x" + r + r + r + r},
      // A surrogate's 3-byte form is not UTF-8: only the strict decoder, which must read back
      // what utf16ToUtf8 keeps, takes it.
      {"lone surrogate, forgiven only when strict", "\xED\xA0\x80\x80", 3, r + r + r + r},
  };
  for (const Malformed& c : cases) {
    auto strict = utf8ToUtf16(c.utf8);
    ASSERT_FALSE(strict.isOk()) << c.what;
    EXPECT_EQ(strict.status().code(), ErrorCode::InvalidArgument) << c.what;
    EXPECT_NE(strict.status().message().find("at byte " + std::to_string(c.badByte)), std::string::npos)
        << c.what << ": " << strict.status().message();
    bool valid = true;
    EXPECT_TRUE(utf8ToUtf16Replacing(c.utf8, &valid) == c.replaced) << c.what;
    EXPECT_FALSE(valid) << c.what;
  }
}

}  // namespace
}  // namespace mdb::keys
