// Text as Jet stores it: Jet 3 bytes in the file's code page, Jet 4 UCS-2 plain or compressed.
#include <gtest/gtest.h>

#include "mdb/internal/text_codec.h"

namespace {

using mdb::internal::CodePageText;
using mdb::internal::decodeJet4Text;

std::string jet3(uint16_t codePage, std::vector<uint8_t> bytes) {
  auto text = CodePageText::forCodePage(codePage);
  EXPECT_TRUE(text) << text.status().message();
  std::string out;
  if (text) (*text)->decode(bytes, out);
  return out;
}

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

TEST(Jet3Text, EncodesBackAndRefusesWhatTheCodePageCannotHold) {
  auto arabic = CodePageText::forCodePage(1256);
  ASSERT_TRUE(arabic);
  auto bytes = (*arabic)->encode("محمد Ali 12");
  ASSERT_TRUE(bytes) << bytes.status().message();
  const std::string expected = "\xE3\xCD\xE3\xCF Ali 12";
  EXPECT_EQ(*bytes, std::vector<uint8_t>(expected.begin(), expected.end()));
  auto western = CodePageText::forCodePage(1252);
  ASSERT_TRUE(western);
  auto refused = (*western)->encode("أحمد");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.status().code(), mdb::ErrorCode::InvalidArgument);
}

TEST(Jet3Text, UnknownCodePageIsRefused) {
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
  for (std::string s : {"", "abc", "محمد Ali", "\xF0\x9F\x98\x80 x", "Café"}) {
    std::u16string units = mdb::internal::utf8ToUtf16(s);
    std::string back;
    mdb::internal::appendUtf16AsUtf8(units, back);
    EXPECT_EQ(back, s);
  }
}

}  // namespace
