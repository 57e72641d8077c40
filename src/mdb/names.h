// How table, column, index and property names are matched: without regard to letter case, as
// Access matches them, so a file that spells a column "Almodah" answers to "almodah". Names in
// these files are ASCII; other characters (UTF-8 bytes) must be equal as they are.
#pragma once

#include <string_view>

namespace mdb {

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

}  // namespace mdb
