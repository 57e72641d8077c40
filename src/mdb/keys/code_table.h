// One text collation's code table: for every UTF-16 unit, how it contributes to an index key.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "mdb/keys/sort_order.h"
#include "mdb/status.h"

namespace mdb::keys {

// The class letters of the table files, plus two states the files do not spell out.
enum class CharClass : uint8_t {
  Ignored,           // X: contributes nothing
  Simple,            // S: primary bytes only
  International,     // I: primary bytes + extra (accent) bytes
  Unprintable,       // U: no primary; recorded with its position after the text
  UnprintableExt,    // P: no primary; its value is added to the last extra byte
  InternationalExt,  // Z: primary + optional extra + a 2-bit flag
  Significant,       // G (General 97 only): primary bytes, counted for placeholder nibbles
  Surrogate,         // D800-DFFF in the Jet 4 tables: codes computed, not listed
  Unknown,           // General 97: a unit above U+00FF without a mapping — the table says nothing
};

struct CharCode {
  CharClass charClass = CharClass::Ignored;
  uint8_t primaryLength = 0;
  uint8_t extraLength = 0;
  uint8_t value = 0;  // U: the unprintable code; P: the modifier; Z: the 2-bit flag (2 or 3)
  std::array<uint8_t, 8> primary{};
  std::array<uint8_t, 3> extra{};
};

class CodeTable {
 public:
  // Parsed once per collation on first use (thread-safe); the embedded text never changes, so a
  // parse failure is a build defect, reported as Corrupt rather than a crash.
  static const Result<CodeTable>& forCollation(TextCollation collation);

  // Builds a table from the file texts; exposed for tests.
  static Result<CodeTable> parseGeneral97(std::string_view base, std::string_view mappings);
  static Result<CodeTable> parseGeneral(std::string_view base, std::string_view ext);

  const CharCode& lookup(char16_t unit) const { return codes_[unit]; }

 private:
  std::vector<CharCode> codes_;  // 65 536 entries, one per UTF-16 unit
};

}  // namespace mdb::keys
