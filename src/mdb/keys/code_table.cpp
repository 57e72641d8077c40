/*
 * Turns line-based text listings into arrays of character codes indexed directly by UTF-16 unit.
 * Text is cut into lines, each line is parsed by its class letter into one code, and the line's
 * position rather than its content decides which unit it describes. Line counts are therefore
 * checked exactly, since one missing or extra line would shift the units after it. The first
 * request for a collation builds its table and keeps the result, error included, for later calls.
 */
#include "mdb/keys/code_table.h"

#include <charconv>
#include <optional>

#include "mdb/keys/code_table_sources.h"

namespace mdb::keys {

namespace {

constexpr size_t kUnitCount = 0x10000;
constexpr size_t kBaseLines = 0x100;
constexpr char16_t kSurrogateFirst = 0xD800;
constexpr char16_t kSurrogateLast = 0xDFFF;
// The General 97 mappings only cover this span (CP1252's 0x80-0x9F characters live in it).
constexpr char16_t kGeneral97MapFirst = 0x0152;
constexpr char16_t kGeneral97MapLast = 0x2122;

// `line` is zero-based, as the parsers count; the message shows it one-based.
Status tableError(std::string_view table, size_t line, std::string_view why) {
  return Status::error(ErrorCode::Corrupt, "index code table " + std::string(table) + " line " +
                                               std::to_string(line + 1) + ": " + std::string(why));
}

// Splits the next LF-terminated line off `text`.
std::optional<std::string_view> nextLine(std::string_view& text) {
  // A final LF yields no extra empty line: "X\n" gives "X" and then nullopt, while "X\n\n" gives
  // "X", an empty line, then nullopt.
  if (text.empty()) return std::nullopt;
  size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A field is hex bytes whose leading zero may have been dropped (odd length).
template <size_t N>
bool parseHexField(std::string_view field, std::array<uint8_t, N>& out, uint8_t& length) {
  // Rounding up makes room for the dropped zero: "A05" has 3 digits, so 2 bytes, 0A 05. The size
  // check comes before any write to `out`. An empty field succeeds with no bytes, so callers that
  // need a value must test for empty first.
  size_t digits = field.size();
  size_t bytes = (digits + 1) / 2;
  if (bytes > N) return false;
  size_t pos = 0;
  for (size_t i = 0; i < bytes; ++i) {
    int hi = 0;
    // Only the first byte can lack its high digit. The reads then add up to exactly `digits`, so
    // `pos` cannot run past the field.
    if (i == 0 && digits % 2 == 1) {
      hi = 0;
    } else {
      hi = hexDigit(field[pos++]);
    }
    int lo = hexDigit(field[pos++]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  length = static_cast<uint8_t>(bytes);
  return true;
}

// Empty fields are kept, so the result has one more field than there are commas: ",," gives three
// empty fields and an empty string gives one. The exact field counts in parseLine depend on this.
std::vector<std::string_view> splitFields(std::string_view rest) {
  std::vector<std::string_view> fields;
  while (true) {
    size_t comma = rest.find(',');
    fields.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return fields;
}

Result<CharCode> parseLine(std::string_view table, size_t lineNo, std::string_view line) {
  // Must come first, as the code below reads line[0] and takes substr(1).
  if (line.empty()) return tableError(table, lineNo, "empty line");
  CharCode code;
  std::vector<std::string_view> fields = splitFields(line.substr(1));
  auto expectFields = [&](size_t n) { return fields.size() == n; };
  auto primary = [&](std::string_view f) { return !f.empty() && parseHexField(f, code.primary, code.primaryLength); };
  switch (line[0]) {
    case 'X':
      if (line.size() != 1) return tableError(table, lineNo, "X takes no fields");
      code.charClass = CharClass::Ignored;
      return code;
    case 'S':
    case 'G':
      code.charClass = line[0] == 'S' ? CharClass::Simple : CharClass::Significant;
      if (expectFields(1) && primary(fields[0])) return code;
      break;
    case 'I':
      code.charClass = CharClass::International;
      if (expectFields(2) && primary(fields[0]) && !fields[1].empty() &&
          parseHexField(fields[1], code.extra, code.extraLength))
        return code;
      break;
    case 'U':
    case 'P': {
      // The one-byte array limits the field to two hex digits; a longer one fails in parseHexField
      // and is reported as malformed.
      code.charClass = line[0] == 'U' ? CharClass::Unprintable : CharClass::UnprintableExt;
      std::array<uint8_t, 1> one{};
      uint8_t length = 0;
      if (expectFields(1) && !fields[0].empty() && parseHexField(fields[0], one, length)) {
        code.value = one[0];
        return code;
      }
      break;
    }
    // Unlike I, the extra bytes may be absent, but both commas must still be there: "Z0E,," has
    // three fields and gives value 3, "Z0E,,1" gives 2.
    case 'Z':
      code.charClass = CharClass::InternationalExt;
      if (expectFields(3) && primary(fields[0]) &&
          (fields[1].empty() || parseHexField(fields[1], code.extra, code.extraLength)) &&
          (fields[2].empty() || fields[2] == "1")) {
        // Flag "1" is code 2; an empty flag is code 3 (the value trimmed from the end).
        code.value = fields[2] == "1" ? 2 : 3;
        return code;
      }
      break;
    default: return tableError(table, lineNo, "unknown class letter");
  }
  return tableError(table, lineNo, "malformed fields");
}

// Fills codes[first + i] for each line of `text`, skipping units in `skipFirst..skipLast`.
Status parseLines(std::string_view table, std::string_view text, std::vector<CharCode>& codes, size_t first,
                  size_t expectedLines, bool skipSurrogates) {
  size_t unit = first;
  size_t lineNo = 0;
  while (auto line = nextLine(text)) {
    // The listing has no lines for surrogates, so `unit` jumps while `lineNo` runs on. Starting at
    // U+0100, line index 55040 would land on U+D800 and is stored at U+E000 instead.
    if (skipSurrogates && unit == kSurrogateFirst) unit = kSurrogateLast + 1;
    // Checked before the store below, so surplus lines cannot index past the end of `codes`.
    if (lineNo >= expectedLines) return tableError(table, lineNo, "more lines than units");
    auto code = parseLine(table, lineNo, *line);
    if (!code.isOk()) return code.status();
    codes[unit++] = code.value();
    ++lineNo;
  }
  // Reports the first line that is absent, since `lineNo` now equals the number of lines read.
  if (lineNo != expectedLines) return tableError(table, lineNo, "fewer lines than units");
  return Status::ok();
}

}  // namespace

Result<CodeTable> CodeTable::parseGeneral97(std::string_view base, std::string_view mappings) {
  CodeTable table;
  // Anything not listed is unknown: Access 97 wrote keys for it that nobody captured.
  table.codes_.assign(kUnitCount, CharCode{CharClass::Unknown});
  MDB_TRY(parseLines("General 97", base, table.codes_, 0, kBaseLines, false));
  for (size_t unit = 0; unit < kBaseLines; ++unit) {
    CharClass c = table.codes_[unit].charClass;
    if (c == CharClass::Unprintable || c == CharClass::UnprintableExt || c == CharClass::InternationalExt)
      return tableError("General 97", unit, "class not used by General 97");
  }
  // The published line for U+0000 is X only because its loader sends unmapped characters to line 0.
  // Access keys NUL like the other C0 controls: nwind's MSysModules2 "Lock\0" is 6D 72 62 6C 10 00.
  table.codes_[0] = table.codes_[1];
  // Mapping lines are decimal pairs and their number is not checked; units they leave out stay
  // Unknown. If a unit is listed twice, the later line wins.
  size_t lineNo = 0;
  while (auto line = nextLine(mappings)) {
    size_t comma = line->find(',');
    unsigned from = 0, to = 0;
    if (comma == std::string_view::npos ||
        std::from_chars(line->data(), line->data() + comma, from).ec != std::errc() ||
        std::from_chars(line->data() + comma + 1, line->data() + line->size(), to).ec != std::errc() ||
        from < kGeneral97MapFirst || from > kGeneral97MapLast || to >= kBaseLines)
      return tableError("General 97 mappings", lineNo, "expected unicode,byte");
    // Sources lie below 0x100 and targets at 0x0152 or above, so no mapping can read an entry that
    // another one wrote. A line "338,140" copies the code of unit 0x8C to U+0152.
    table.codes_[from] = table.codes_[to];
    ++lineNo;
  }
  return table;
}

Result<CodeTable> CodeTable::parseGeneral(std::string_view base, std::string_view ext) {
  CodeTable table;
  table.codes_.assign(kUnitCount, CharCode{});
  MDB_TRY(parseLines("base", base, table.codes_, 0, kBaseLines, false));
  // 65536 - 256 - 2048 = 63232 lines, covering U+0100 to U+FFFF without the surrogates.
  constexpr size_t kExtLines = kUnitCount - kBaseLines - (kSurrogateLast - kSurrogateFirst + 1);
  MDB_TRY(parseLines("extended", ext, table.codes_, kBaseLines, kExtLines, true));
  // Fills the gap parseLines skipped; until here these entries hold the default class, Ignored,
  // which would drop them from keys silently.
  for (size_t unit = kSurrogateFirst; unit <= kSurrogateLast; ++unit)
    table.codes_[unit] = CharCode{CharClass::Surrogate};
  return table;
}

// The reference stays valid until the program's statics are destroyed. A failed parse is kept as
// well, so later calls return the same error without parsing again; callers must check the result
// before using the table.
const Result<CodeTable>& CodeTable::forCollation(TextCollation collation) {
  // Function-local statics: initialised once, on first use, safely across threads.
  switch (collation) {
    case TextCollation::General97: {
      static const Result<CodeTable> table = parseGeneral97(general97Codes(), general97Mappings());
      return table;
    }
    case TextCollation::GeneralLegacy: {
      static const Result<CodeTable> table = parseGeneral(generalLegacyCodes(), generalLegacyExtCodes());
      return table;
    }
    case TextCollation::General:
    // A value outside the listed collations gets the General table instead of an error.
    default: {
      static const Result<CodeTable> table = parseGeneral(generalCodes(), generalExtCodes());
      return table;
    }
  }
}

}  // namespace mdb::keys
