// Text as Jet stores it: Jet 3 bytes in the file's code page, Jet 4 UCS-2 plain or compressed.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "mdb/internal/text_codec.h"

namespace {

using mdb::internal::CodePageText;
using mdb::internal::decodeJet4Text;

// EXPECT is used for the lookup because ASSERT cannot leave a function that returns a value. An
// unknown code page is therefore recorded as a failure and the helper returns an empty string.
std::string jet3(uint16_t codePage, std::vector<uint8_t> bytes) {
  auto text = CodePageText::forCodePage(codePage);
  EXPECT_TRUE(text) << text.status().message();
  std::string out;
  // Decoding reports no status, so the caller's comparison of the text is the whole check.
  if (text) (*text)->decode(bytes, out);
  return out;
}

// Jet 4 text needs no code page, and the decoder returns no status: malformed bytes show only in
// the text, as U+FFFD or as a dropped tail.
std::string jet4(std::vector<uint8_t> bytes) {
  std::string out;
  decodeJet4Text(bytes, out);
  return out;
}

struct CodePageCase {
  const char* what;
  uint16_t codePage;
  std::vector<uint8_t> bytes;
  std::string utf8;
};

TEST(Jet3Text, DecodesInTheFilesCodePage) {
  // The expected literal of the undefined byte is split in two because a hex escape swallows every
  // hex digit after it, so "\x81A" would be one escape. Byte 0x81 becomes U+0081, which is C2 81
  // in UTF-8.
  const std::vector<CodePageCase> cases = {
      {"Arabic name", 1256, {0xC3, 0xCD, 0xE3, 0xCF}, "أحمد"},
      {"Arabic with Latin and digits",
       1256,
       {0xE3, 0xCD, 0xE3, 0xCF, 0x20, 0x41, 0x6C, 0x69, 0x20, 0x31, 0x32},
       "محمد Ali 12"},
      {"Arabic compound name", 1256, {0xDA, 0xC8, 0xCF, 0xC7, 0xE1, 0xE1, 0xE5}, "عبدالله"},
      {"the same bytes in 1252 are Latin letters", 1252, {0xC3, 0xCD, 0xE3, 0xCF}, "ÃÍãÏ"},
      {"Western accents and the euro sign", 1252, {0x43, 0x61, 0x66, 0xE9, 0x20, 0x80}, "Café €"},
      // Windows maps the five bytes 1252 leaves undefined to the C1 controls of the same value.
      {"undefined 1252 byte",
       1252,
       {0x41, 0x81, 0x41},
       "A\xC2\x81"
       "A"},
      {"empty", 1256, {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(jet3(c.codePage, c.bytes), c.utf8) << c.what;
}

// Calling encode without a second argument is the strict mode: a character outside the code page
// fails the whole call.
TEST(Jet3Text, EncodesBackAndRefusesWhatTheCodePageCannotHold) {
  auto arabic = CodePageText::forCodePage(1256);
  ASSERT_TRUE(arabic);
  auto bytes = (*arabic)->encode("محمد Ali 12");
  ASSERT_TRUE(bytes) << bytes.status().message();
  // Each Arabic letter takes one byte and the rest is ASCII, 11 bytes in all. The space after \xCF
  // ends the hex escape, so this literal needs no split.
  const std::string expected = "\xE3\xCD\xE3\xCF Ali 12";
  EXPECT_EQ(*bytes, std::vector<uint8_t>(expected.begin(), expected.end()));
  auto western = CodePageText::forCodePage(1252);
  ASSERT_TRUE(western);
  auto refused = (*western)->encode("أحمد");
  ASSERT_FALSE(refused);
  // A character that does not fit is InvalidArgument, while a code page that is not known at all
  // is Unsupported; callers can tell the two apart.
  EXPECT_EQ(refused.status().code(), mdb::ErrorCode::InvalidArgument);
}

// A stored value takes Windows' best fit for a character its code page lacks, as Access writes
// it; names and probes keep refusing; a character without a best fit is refused and named.
TEST(Jet3Text, StoredValuesTakeWindowsBestFit) {
  struct Case {
    const char* what;
    uint16_t codePage;
    std::string utf8;
    std::optional<std::string> bytes;  // unset: refused
    const char* named = "";            // the character the refusal names
  };
  // Digits show the difference between the two outcomes: U+0663 is stored as ASCII "3", while the
  // Persian U+06F3 has no fit and must come back as a refusal.
  const std::vector<Case> cases = {
      {"Arabic-Indic digits", 1256, "تجربة ٣", "\xCA\xCC\xD1\xC8\xC9 3"},
      {"all ten", 1256, "٠١٢٣٤٥٦٧٨٩", "0123456789"},
      {"Persian yeh as Arabic yeh", 1256, "\u06CC", "\xED"},
      {"a Latin capital the page lacks", 1256, "\u00C0", "A"},
      {"Persian digits have no best fit", 1256, "\u06F3", std::nullopt, "U+06F3"},
      {"an emoji is refused whole, not as two halves", 1256, "ok \U0001F600", std::nullopt, "U+1F600"},
      {"Western page: Arabic has no fit", 1252, "أ", std::nullopt, "U+0623"},
      // ICU's converter drops an invisible character it has no byte for without a word.
      {"a zero-width space is refused, not dropped", 1256, "a\u200Bb", std::nullopt, "U+200B"},
      {"a bidi isolate is refused, not dropped", 1256, "\u2067x\u2069", std::nullopt, "U+2067"},
      {"the zero-width non-joiner has its byte", 1256, "\u0645\u200C\u0627", "\xE3\x9D\xC7"},
      {"Western page: A with macron", 1252, "\u0100", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto page = CodePageText::forCodePage(c.codePage);
    ASSERT_TRUE(page);
    auto stored = (*page)->encode(c.utf8, mdb::internal::Unheld::BestFit);
    // Both directions are checked here, an unexpected success as well as an unexpected refusal. It
    // has to be an ASSERT, because the branches below read the bytes or the status on the strength
    // of c.bytes alone.
    ASSERT_EQ(stored.isOk(), c.bytes.has_value()) << (stored ? "" : stored.status().message());
    if (c.bytes) {
      EXPECT_EQ(std::string(stored->begin(), stored->end()), *c.bytes);
      // firstUnstorable must agree with encode in best-fit mode: it finds nothing when encode
      // succeeds, and the refused character when encode fails.
      EXPECT_EQ((*page)->firstUnstorable(c.utf8), std::nullopt);
      // A name must round-trip: no best fit there.
      std::string readBack;
      (*page)->decode(*stored, readBack);
      // The text differs only where a best fit replaced something. U+0663 is stored as "3" and
      // reads back as "3", so strict encode must refuse it; the zero-width non-joiner has its own
      // byte 0x9D, reads back unchanged and skips this check.
      if (readBack != c.utf8) {
        EXPECT_FALSE((*page)->encode(c.utf8)) << "names refuse what they cannot hold";
      }
    } else {
      // A refused row must fill in named, since an empty string would be found in any message.
      EXPECT_NE(stored.status().message().find(c.named), std::string::npos) << stored.status().message();
      auto first = (*page)->firstUnstorable(c.utf8);
      ASSERT_TRUE(first.has_value());
      char code[16];
      // %04X pads to at least four digits and grows when needed: 0x6F3 gives U+06F3 and 0x1F600
      // gives U+1F600. The emoji must therefore arrive as one code point, not as a surrogate.
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*first));
      EXPECT_STREQ(code, c.named);
    }
  }
}

TEST(Jet3Text, UnknownCodePageIsRefused) {
  // The sum is 65123, which still fits the 16-bit parameter, so the number reaches the lookup
  // unchanged.
  auto none = CodePageText::forCodePage(65000 + 123);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.status().code(), mdb::ErrorCode::Unsupported);
}

struct Jet4Case {
  const char* what;
  std::vector<uint8_t> bytes;
  std::string utf8;
};

TEST(Jet4Text, PlainAndCompressed) {
  // Plain text is two bytes per character, low byte first: 45 06 is U+0645. A leading FF FE marks
  // compressed text, which starts with one byte per character, and a 00 byte switches between the
  // two widths. In the split pair, 3D D8 is read wide, two toggles follow with nothing between
  // them, and 01 DE is read wide again; D83D and DE01 must still join into U+1F601.
  const std::vector<Jet4Case> cases = {
      {"plain Latin", {'a', 0, 'b', 0}, "ab"},
      {"plain Arabic", {0x45, 0x06, 0x2D, 0x06, 0x45, 0x06, 0x2F, 0x06}, "محمد"},
      {"plain Arabic with Latin", {0x45, 0x06, 0x2D, 0x06, ' ', 0, 'A', 0, '1', 0}, "مح A1"},
      {"plain surrogate pair", {0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},
      {"plain lone surrogate", {0x3D, 0xD8}, "\xEF\xBF\xBD"},
      {"plain odd trailing byte dropped", {'a', 0, 'b'}, "a"},
      {"compressed Latin", {0xFF, 0xFE, 'a', 'b', 'c'}, "abc"},
      {"compressed Latin-1", {0xFF, 0xFE, 'C', 'a', 'f', 0xE9}, "Café"},
      {"compressed switching to UCS-2 and back",
       {0xFF, 0xFE, 'a', 'b', 0x00, 0x45, 0x06, 0x2D, 0x06, 0x00, 'c'},
       "abمحc"},
      {"compressed ending in UCS-2", {0xFF, 0xFE, 'x', 0x00, 0x45, 0x06}, "xم"},
      {"compressed starting with a switch", {0xFF, 0xFE, 0x00, 0x45, 0x06, 0x00, ' ', 'A'}, "م A"},
      {"compressed with a dangling half character", {0xFF, 0xFE, 0x00, 0x45, 0x06, 0x2D}, "م"},
      // Toggles split the bytes, not the characters: the two halves of a pair still make one.
      {"compressed surrogate pair split by toggles",
       {0xFF, 0xFE, 0x00, 0x3D, 0xD8, 0x00, 0x00, 0x01, 0xDE},
       "\xF0\x9F\x98\x81"},
      {"compressed lone surrogate",
       {0xFF, 0xFE, 'a', 0x00, 0x3D, 0xD8, 0x00, 'b'},
       "a\xEF\xBF\xBD"
       "b"},
      {"compressed empty", {0xFF, 0xFE}, ""},
      {"empty", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(jet4(c.bytes), c.utf8) << c.what;
}

TEST(Utf16, RoundTripsThroughUtf8) {
  // The emoji covers the hard case: its four UTF-8 bytes become two UTF-16 units, which must be
  // joined again on the way back. The empty string must stay empty.
  for (std::string s : {"", "abc", "محمد Ali", "\xF0\x9F\x98\x80 x", "Café"}) {
    std::u16string units = mdb::internal::utf8ToUtf16(s);
    // Declared inside the loop so that each string is converted into an empty buffer.
    std::string back;
    mdb::internal::appendUtf16AsUtf8(units, back);
    EXPECT_EQ(back, s);
  }
}

}  // namespace
