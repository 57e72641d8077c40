// Jet 3 text as Windows' own conversion stores it: for every character of the Basic Multilingual
// Plane and every single-byte ANSI code page, the engine stores the byte WideCharToMultiByte stores
// (its best fit included), or refuses where Windows has no byte for it. Control bytes that
// Windows picks as a "best fit" (cp874's "§" as 0x15) are refused on purpose. Not compared: the
// Private Use Area, where Windows round-trips the undefined bytes of some pages through its own
// characters, and two bytes where ICU's table for a page differs from Windows' (listed below);
// neither is text a school types.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mdb/internal/text_codec.h"

namespace {

std::string utf8Of(char16_t unit) {
  std::string out;
  mdb::internal::appendUtf16AsUtf8(std::u16string_view(&unit, 1), out);
  return out;
}

TEST(WindowsBestFit, StoredBytesMatchWindowsOwnConversion) {
  for (uint16_t page : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
    auto text = mdb::internal::CodePageText::forCodePage(page);
    ASSERT_TRUE(text) << page;
    int differences = 0;
    for (unsigned u = 0x20; u < 0x10000; ++u) {
      if (u >= 0xD800 && u < 0xF900) continue;
      if ((page == 1253 && u == 0x00AA) || (page == 1255 && u == 0x05BA)) continue;
      const wchar_t unit = static_cast<wchar_t>(u);
      char byte[8];
      BOOL usedDefault = FALSE;
      const int n = WideCharToMultiByte(page, 0, &unit, 1, byte, sizeof byte, nullptr, &usedDefault);
      const bool windowsStores = n == 1 && !usedDefault;
      const auto b = static_cast<uint8_t>(byte[0]);
      const bool controlFit = windowsStores && (b < 0x20 || b == 0x7F) && b != u;
      auto ours = (*text)->encode(utf8Of(static_cast<char16_t>(u)), mdb::internal::Unheld::BestFit);
      const bool expectStored = windowsStores && !controlFit;
      bool same = ours.isOk() == expectStored && (!expectStored || (*ours == std::vector<uint8_t>{b}));
      if (!same) {
        if (++differences <= 20) ADD_FAILURE() << "code page " << page << ", U+" << std::hex << u << ": Windows "
                      << (windowsStores ? "stores 0x" + std::to_string(b) : std::string("has no byte")) << ", we "
                      << (ours ? "store " + std::to_string(ours->empty() ? -1 : (*ours)[0]) : ours.status().message());
      }
    }
    EXPECT_EQ(differences, 0) << "code page " << page;
  }
}

}  // namespace
