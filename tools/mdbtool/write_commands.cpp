/*
 * Creates databases and tables and changes rows from the command line. JSON members and COL=VALUE
 * arguments both go through valueFor, which picks a parser by the column's type, before they reach
 * the DatabaseWriter. A command on an existing file opens the writer, reports any recovery that
 * opening it did, makes its changes and commits once at the end, so an error return before that
 * commits nothing. Bad usage returns 2 and other failures return 1.
 */
#include "write_commands.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "mdb/database_creator.h"
#include "mdb/database_writer.h"
#include "mdb/file_system.h"
#include "mdb/table_creator.h"

namespace mdbtool {

using mdb::ColumnType;
using mdb::Value;

// Printed right after the read commands' usage by the main dispatcher, so each line is indented to
// stand under the text after "usage: ".
const char kWriteUsageText[] =
    "       mdbtool create FILE --format jet3|jet4 [--codepage N]\n"
    "       mdbtool create-table FILE SCHEMA.json\n"
    "       mdbtool insert FILE TABLE < ROWS.jsonl\n"
    "       mdbtool update FILE TABLE --where COL=VALUE ... --set COL=VALUE ...\n"
    "       mdbtool delete FILE TABLE --where COL=VALUE ...\n";

namespace {

constexpr int kOk = 0;
constexpr int kProblem = 1;
constexpr int kUsage = 2;

int usage(std::ostream& err, const std::string& why) {
  err << "mdbtool: " << why << "\n" << kWriteUsageText;
  return kUsage;
}
int problem(std::ostream& err, const std::string& message) {
  err << "mdbtool: " << message << "\n";
  return kProblem;
}

using Json = nlohmann::ordered_json;  // ordered: members are read, and reported, in file order

// A value from the input as a message shows it: cut short, so a huge one cannot flood the terminal.
std::string shown(const std::string& value) {
  // A value of up to 32 is shown whole; one of 40 shows its first 32 and then "... (40
  // characters)".
  constexpr size_t kShown = 32;
  if (value.size() <= kShown) return value;
  return value.substr(0, kShown) + "... (" + std::to_string(value.size()) + " characters)";
}

// Parses one JSON document; on failure says where, in one line. A number too large for a double
// (1e400, a million digits) is refused here like any other malformed input.
bool parseJson(const std::string& text, Json& out, std::string& error) {
  // The two specific exceptions derive from Json::exception, so the general handler has to come
  // last.
  try {
    out = Json::parse(text);
    return true;
  } catch (const Json::parse_error& e) {
    error = "malformed JSON at byte " + std::to_string(e.byte);
  } catch (const Json::out_of_range& e) {
    // The library's message quotes the whole number: show only its beginning.
    const std::string what = e.what();
    // The number is taken from between the first and the last quote mark. Without such a pair it
    // stays empty.
    const size_t open = what.find('\'');
    const size_t close = what.rfind('\'');
    const std::string number = open != std::string::npos && close > open ? what.substr(open + 1, close - open - 1) : "";
    error = "the number " + shown(number) + " is out of range";
  } catch (const Json::exception& e) {
    error = "unreadable JSON (" + shown(e.what()) + ")";
  }
  return false;
}

// A JSON number or string as the text a column's type is read from. JSON numbers that are not
// whole pass through a double: exact decimals (Currency, Numeric) are written as strings, as
// `export --format jsonl` prints them.
std::string scalarText(const Json& j) {
  if (j.is_string()) return j.get_ref<const std::string&>();
  if (j.is_boolean()) return j.get<bool>() ? "true" : "false";
  // The library also counts unsigned numbers as integers, so this test must come first:
  // 18446744073709551615 does not fit in the int64_t of the next line.
  if (j.is_number_unsigned()) return std::to_string(j.get<uint64_t>());
  if (j.is_number_integer()) return std::to_string(j.get<int64_t>());
  if (j.is_number_float()) {
    // Fixed notation keeps exponents out of the text: 1e20 becomes 1 followed by 20 zeros.
    char buf[400];  // the longest double in fixed notation is 309 digits and a sign
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, j.get<double>(), std::chars_format::fixed);
    return ec == std::errc() ? std::string(buf, end) : std::string();
  }
  return std::string();
}

// A schema's whole-number setting from 0 to `most`, given as a number or as a numeral in a
// string; anything else is refused, never wrapped or cut to fit.
mdb::Result<int> wholeSetting(const Json& j, const std::string& what, int most) {
  auto bad = [&] {
    const std::string given = j.is_string() ? j.get_ref<const std::string&>() : j.dump();
    return mdb::Status::error(mdb::ErrorCode::InvalidArgument,
                              what + " must be a whole number from 0 to " + std::to_string(most) + ", got " +
                                  shown(given));
  };
  if (j.is_number_integer() || j.is_number_unsigned()) {
    // Unsigned numbers are compared as uint64_t, so one above INT64_MAX cannot turn negative and
    // slip under the limit. What passes lies between 0 and most and fits an int.
    if (j.is_number_unsigned() ? j.get<uint64_t>() > static_cast<uint64_t>(most)
                               : (j.get<int64_t>() < 0 || j.get<int64_t>() > most))
      return bad();
    return static_cast<int>(j.get<int64_t>());
  }
  if (j.is_number_float()) {
    const double v = j.get<double>();
    // A whole number written as a fraction is accepted, so 20.0 gives 20 and 20.5 is refused. The
    // negated range test refuses NaN as well.
    if (!(v >= 0 && v <= most) || v != std::floor(v)) return bad();
    return static_cast<int>(v);
  }
  if (j.is_string()) {
    const std::string& t = j.get_ref<const std::string&>();
    int v = 0;
    // from_chars takes no leading blank or plus sign, and comparing end with the end of the text
    // refuses trailing characters, as in "20x".
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || v < 0 || v > most) return bad();
    return v;
  }
  // Booleans, null, arrays and objects end here.
  return bad();
}

// Only the JSON value true counts; 1 and the string "true" give false.
bool isTrue(const Json* j) { return j && j->is_boolean() && j->get<bool>(); }

// The pointer leads into the object and holds only as long as the object lives unchanged. Null
// means that the key is absent or that the value is no object.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// --- values as text, read as the column's type ---------------------------------------------

bool parseDecimal(const std::string& s, bool& negative, unsigned __int128& magnitude, uint8_t& scale) {
  size_t i = 0;
  negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  magnitude = 0;
  scale = 0;
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    // A second point does not enter here, fails the digit test below and makes the text invalid.
    if (s[i] == '.' && !point) {
      point = true;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    // Tested before multiplying, with a margin that leaves room for the next digit, so the 128-bit
    // magnitude cannot wrap.
    if (magnitude > (~static_cast<unsigned __int128>(0)) / 10 - 10) return false;
    magnitude = magnitude * 10 + static_cast<unsigned>(s[i] - '0');
    digits = true;
    if (point) ++scale;
  }
  // A sign or a point alone has no digit and is refused.
  return digits;
}

bool parseDateTime(const std::string& s, double& days) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  int n = std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &sec);
  // sscanf returns how many fields it read: 3 is a date alone and 6 a date with a full time.
  // "2024-03-10 08:30" gives 5 and is refused.
  if (n != 3 && n != 6) return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 59) return false;
  using namespace std::chrono;
  // std::chrono::year holds a small range, so the year is tested before it is put into one.
  if (y < static_cast<int>(year::min()) || y > static_cast<int>(year::max())) return false;
  const year civilYear{y};
  // Jet counts days from 1899-12-30. A day past the month's end runs on into the next month.
  constexpr sys_days kJetDayZero = year{1899} / December / 30;
  // Counting on from the first of the month accepts any day up to 31: 2023-02-30 is 1 February
  // plus 29 days, which is 2 March.
  const sys_days date = sys_days(civilYear / month{static_cast<unsigned>(mo)} / 1) + std::chrono::days{d - 1};
  double whole = static_cast<double>((date - kJetDayZero).count());
  // Six in the morning is 0.25, so 1899-12-31 06:00 becomes 1.25 and 1899-12-29 06:00 becomes
  // -1.25.
  double fraction = (h * 3600 + mi * 60 + sec) / 86400.0;
  // Before 1899-12-30 the time of day still counts away from zero, as Jet stores it.
  days = whole < 0 ? whole - fraction : whole + fraction;
  return true;
}

// Braces, hyphens and spaces are dropped, so a GUID in its usual spelling reads as 16 bytes. An
// odd number of digits is refused, while a text without digits succeeds and gives no bytes. Bytes
// are appended, so callers pass an empty buffer.
bool parseHex(std::string s, mdb::Bytes& out) {
  std::string clean;
  for (char c : s)
    if (std::isxdigit(static_cast<unsigned char>(c))) clean.push_back(c);
    else if (c != '{' && c != '}' && c != '-' && c != ' ') return false;
  if (clean.size() % 2) return false;
  for (size_t i = 0; i < clean.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(clean.substr(i, 2), nullptr, 16)));
  return true;
}

// A value for a column from its text (command line) or JSON form.
mdb::Result<Value> valueFor(const mdb::write::WritableColumn& c, const Json& j) {
  auto bad = [&](const std::string& what) {
    return mdb::Status::error(mdb::ErrorCode::InvalidArgument, "column " + c.name + ": " + what);
  };
  // Null is accepted for every column type here, before the type is looked at.
  if (j.is_null()) return Value();
  if (j.is_structured()) return bad("expected a single value, not a JSON array or object");
  // From here on the JSON form and the command-line form are the same text; only Boolean and the
  // whole-number types still look at the JSON type.
  const std::string text = scalarText(j);
  const std::string& t = text;
  const std::string shownValue = shown(text);
  switch (c.type) {
    case ColumnType::Boolean:
      if (j.is_boolean()) return Value(j.get<bool>());
      // The words are matched exactly, in lower case.
      if (t == "true" || t == "1" || t == "yes") return Value(true);
      if (t == "false" || t == "0" || t == "no") return Value(false);
      return bad("expected true or false, got " + shownValue);
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long: {
      // The test is on the JSON type, not the value: 5.0 is refused here although its text would
      // be "5".
      if (j.is_number_float()) return bad("expected a whole number, got " + shownValue);
      char* end = nullptr;
      // A numeral too long for long long comes back as its largest or smallest value, which the
      // range test then refuses. Byte and Integer columns also get an int32_t.
      long long v = std::strtoll(t.c_str(), &end, 10);
      if (t.empty() || *end) return bad("expected a whole number, got " + shownValue);
      if (v < INT32_MIN || v > INT32_MAX) return bad("value " + shownValue + " is out of range");
      return Value(static_cast<int32_t>(v));
    }
    case ColumnType::Single:
    case ColumnType::Double: {
      char* end = nullptr;
      double v = std::strtod(t.c_str(), &end);
      // *end is the first character that strtod did not use, so anything after the number makes it
      // invalid.
      if (t.empty() || *end) return bad("expected a number, got " + shownValue);
      return Value(v);
    }
    // The amount is held as a count of ten-thousandths: "12.5" is read as 125 with scale 1, and
    // three rounds of the loop bring it to 125000 at scale 4.
    case ColumnType::Currency: {
      bool neg;
      unsigned __int128 mag;
      uint8_t scale;
      if (!parseDecimal(t, neg, mag, scale) || scale > 4)
        return bad("expected an amount with at most 4 decimals, got " + shownValue);
      while (scale < 4) mag *= 10, ++scale;
      // The limit is INT64_MAX for both signs, so negating v below cannot overflow.
      if (mag > static_cast<unsigned __int128>(INT64_MAX)) return bad("value " + shownValue + " is out of range");
      int64_t v = static_cast<int64_t>(mag);
      return Value(mdb::Currency{neg ? -v : v});
    }
    case ColumnType::Numeric: {
      mdb::Numeric n;
      // The scale is the one written: "1.50" gives 150 with scale 2. It is not adjusted to the
      // column's own scale here.
      if (!parseDecimal(t, n.negative, n.magnitude, n.scale)) return bad("expected a decimal number, got " + shownValue);
      return Value(n);
    }
    case ColumnType::DateTime: {
      double d;
      if (!parseDateTime(t, d)) return bad("expected YYYY-MM-DD or YYYY-MM-DD HH:MM:SS, got " + shownValue);
      return Value(mdb::DateTime{d});
    }
    case ColumnType::Text:
    // A JSON number or boolean is stored as its text, so 5 becomes "5" and true becomes "true".
    case ColumnType::Memo: return Value(t);
    case ColumnType::Binary:
    case ColumnType::Ole: {
      mdb::Bytes b;
      if (!parseHex(t, b)) return bad("expected hexadecimal bytes");
      return Value(b);
    }
    case ColumnType::Guid: {
      mdb::Bytes b;
      if (!parseHex(t, b) || b.size() != 16) return bad("expected a GUID");
      // Text order to stored order: the first three groups are little-endian in the file.
      mdb::Guid g;
      // order[i] is the text position that stored byte i comes from: a GUID beginning
      // 00112233-4455 is stored as 33 22 11 00 55 44.
      const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
      for (int i = 0; i < 16; ++i) g.bytes[static_cast<size_t>(i)] = b[static_cast<size_t>(order[i])];
      return Value(g);
    }
    default: return bad("the column's type cannot be written");
  }
}

// Returns a pointer into cols, to be used only while that vector lives unchanged, or null when no
// name matches. Letters are compared without regard to case; callers pass on the found column's
// own name, so the writer gets the table's spelling.
const mdb::write::WritableColumn* findColumn(const std::vector<mdb::write::WritableColumn>& cols,
                                             const std::string& name) {
  for (const auto& c : cols)
    if (c.name.size() == name.size() && std::equal(c.name.begin(), c.name.end(), name.begin(), [](char a, char b) {
          // tolower is undefined for negative values, which the bytes of a UTF-8 name can be in a
          // plain char, hence the casts.
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return &c;
  return nullptr;
}

// --- commands ---------------------------------------------------------------------------------

int create(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  std::string file, format;
  // -1 stands for an option that was not given and becomes 1252 below.
  int codePage = -1;
  for (size_t i = 1; i < a.size(); ++i) {
    // With no value after it, the option fails this test and is reported below as unknown.
    if (a[i] == "--format" && i + 1 < a.size()) format = a[++i];
    else if (a[i] == "--codepage" && i + 1 < a.size()) {
      const std::string& n = a[++i];
      auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), codePage);
      if (n.empty() || ec != std::errc() || end != n.data() + n.size())
        return usage(err, "--codepage needs a Windows code page number, got " + shown(n));
    }
    else if (!a[i].empty() && a[i][0] == '-') return usage(err, "unknown option " + a[i]);
    else if (file.empty()) file = a[i];
    else return usage(err, "create takes one file");
  }
  if (file.empty() || (format != "jet3" && format != "jet4"))
    return usage(err, "create needs a file and --format jet3|jet4");
  if (codePage == -1) codePage = 1252;
  // Checked before the cast to uint16_t, which would turn 65537 into 1.
  if (codePage <= 0 || codePage > 65535) return usage(err, "--codepage needs a Windows code page number");
  mdb::Status st = mdb::write::createDatabase(file, {format == "jet4", static_cast<uint16_t>(codePage)});
  if (!st) return problem(err, st.message());
  out << file << ": created (" << format << ", code page " << codePage << ")\n";
  return kOk;
}

// Names must be given in lower case exactly as listed.
mdb::Result<ColumnType> typeNamed(const std::string& n) {
  static const std::map<std::string, ColumnType> types = {
      {"boolean", ColumnType::Boolean}, {"byte", ColumnType::Byte},         {"integer", ColumnType::Integer},
      {"long", ColumnType::Long},       {"currency", ColumnType::Currency}, {"single", ColumnType::Single},
      {"double", ColumnType::Double},   {"datetime", ColumnType::DateTime}, {"text", ColumnType::Text},
      {"memo", ColumnType::Memo},       {"ole", ColumnType::Ole},           {"binary", ColumnType::Binary},
      {"guid", ColumnType::Guid},       {"numeric", ColumnType::Numeric}};
  auto it = types.find(n);
  if (it == types.end()) return mdb::Status::error(mdb::ErrorCode::InvalidArgument, "unknown column type " + n);
  return it->second;
}

int createTable(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  if (a.size() != 3) return usage(err, "create-table takes a file and a schema file");
  std::ifstream in(mdb::pathFromUtf8(a[2]));
  if (!in) return problem(err, a[2] + ": cannot read the schema");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  Json schema;
  std::string jsonError;
  // The schema is read and checked in full before the database is opened, so a mistake in it never
  // takes the file from other writers.
  if (!parseJson(text, schema, jsonError)) return problem(err, a[2] + ": " + jsonError);
  const Json* name = member(schema, "name");
  const Json* columns = member(schema, "columns");
  if (!name || !name->is_string() || !columns || !columns->is_array())
    return problem(err, a[2] + ": a schema needs \"name\" and \"columns\"");
  mdb::write::TableSpec layoutSpec;
  layoutSpec.name = name->get<std::string>();
  for (const Json& c : *columns) {
    const Json* cn = member(c, "name");
    const Json* ct = member(c, "type");
    if (!cn || !ct || !cn->is_string() || !ct->is_string())
      return problem(err, a[2] + ": every column needs \"name\" and \"type\"");
    const std::string columnName = cn->get<std::string>();
    auto type = typeNamed(ct->get<std::string>());
    if (!type) return problem(err, a[2] + ": column " + columnName + ": " + type.status().message());
    mdb::write::ColumnSpec col;
    col.name = columnName;
    col.type = *type;
    // Each setting is checked against the field it fills: a size of 70000 must not become 4464.
    auto setting = [&](const char* key, int most) -> mdb::Result<std::optional<int>> {
      const Json* s = member(c, key);
      if (!s) return std::optional<int>();
      auto v = wholeSetting(*s, std::string(key), most);
      if (!v) return v.status();
      return std::optional<int>(*v);
    };
    auto size = setting("size", UINT16_MAX);
    // Each setting is read only if the one before it was good; otherwise its error is carried
    // along. Testing scale alone therefore covers all three, and reports the first error.
    auto precision = size ? setting("precision", UINT8_MAX) : size;
    auto scale = precision ? setting("scale", UINT8_MAX) : precision;
    if (!scale) return problem(err, a[2] + ": column " + columnName + ": " + scale.status().message());
    // *size is the optional and **size the number. An absent key leaves the ColumnSpec's own
    // default.
    if (*size) col.size = static_cast<uint16_t>(**size);
    if (*precision) col.precision = static_cast<uint8_t>(**precision);
    if (*scale) col.scale = static_cast<uint8_t>(**scale);
    // Any value other than true turns the flag off.
    if (const Json* s = member(c, "autonumber")) col.autoNumber = isTrue(s);
    if (const Json* s = member(c, "required")) col.required = isTrue(s);
    // A default of null, or an array or object, sets nothing. The value is not compared with the
    // column's type here.
    if (const Json* d = member(c, "default")) {
      if (d->is_string()) col.defaultValue = Value(d->get<std::string>());
      else if (d->is_boolean()) col.defaultValue = Value(d->get<bool>());
      else if (d->is_number()) {
        double v = d->get<double>();
        // Whole numbers below 2147483648 in size become int32_t, so 5 and 5.0 both give 5, while
        // 2147483648 and 0.5 stay double.
        if (v == std::floor(v) && std::fabs(v) < 2147483648.0) col.defaultValue = Value(static_cast<int32_t>(v));
        else col.defaultValue = Value(v);
      }
    }
    layoutSpec.columns.push_back(col);
  }
  auto w = mdb::write::DatabaseWriter::open(a[1]);
  if (!w) return problem(err, w.status().message());
  reportRecovery((*w)->recovery(), err);
  auto created = mdb::write::createTable(**w, layoutSpec);
  // Returning here skips the commit, so the table is not added.
  if (!created) return problem(err, created.status().message());
  mdb::Status st = (*w)->commit();
  if (!st) return problem(err, st.message());
  out << a[1] << ": table " << layoutSpec.name << " created\n";
  return kOk;
}

int insert(const std::vector<std::string>& a, std::istream& in, std::ostream& out, std::ostream& err) {
  if (a.size() != 3) return usage(err, "insert takes a file and a table, and rows on standard input");
  // The whole input is read, and every line checked as JSON, before the file is locked: a writer
  // waiting on a slow or forgotten pipe would otherwise hold every other writer out.
  std::vector<std::pair<size_t, std::string>> lines;  // line number, text
  {
    std::string line;
    size_t lineNo = 0;
    while (std::getline(in, line)) {
      ++lineNo;
      // Blank lines are skipped after being counted, so the numbers in messages match the input.
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      Json row;
      std::string jsonError;
      // A parse failure fills jsonError; valid JSON that is not an object leaves it empty, and
      // that decides which message is shown.
      if (!parseJson(line, row, jsonError) || !row.is_object())
        return problem(err, "line " + std::to_string(lineNo) + ": " +
                                (jsonError.empty() ? "not a JSON object" : jsonError) + "; nothing written");
      lines.emplace_back(lineNo, std::move(line));
    }
    // getline ends the loop both at the end of the input and on a read error. bad() tells them
    // apart, so input broken off by an error is not inserted as if it were whole.
    if (in.bad()) return problem(err, "cannot read the rows from standard input; nothing written");
  }
  auto w = mdb::write::DatabaseWriter::open(a[1]);
  if (!w) return problem(err, w.status().message());
  reportRecovery((*w)->recovery(), err);
  auto cols = (*w)->columns(a[2]);
  if (!cols) return problem(err, cols.status().message());
  size_t rows = 0;
  for (const auto& [lineNo, line] : lines) {
    Json row;
    std::string jsonError;
    // Only the text was kept from the first pass, so each line is parsed again, one at a time.
    if (!parseJson(line, row, jsonError)) return problem(err, "line " + std::to_string(lineNo) + ": " + jsonError);
    mdb::write::FieldValues values;
    for (const auto& [k, v] : row.items()) {
      const auto* c = findColumn(*cols, k);
      if (!c)
        return problem(err, "line " + std::to_string(lineNo) + ": table " + a[2] + " has no column " + shown(k) +
                                "; nothing written");
      // A null autonumber is left out of the values, as if the row had not named the column. Any
      // other value given for it is passed on.
      if (c->autoNumber && v.is_null()) continue;
      auto value = valueFor(*c, v);
      if (!value)
        return problem(err, "line " + std::to_string(lineNo) + ": " + value.status().message() + "; nothing written");
      values.emplace_back(c->name, *value);
    }
    auto r = (*w)->insert(a[2], values);
    // One refused row undoes the whole run, including the rows inserted before it.
    if (!r) {
      (*w)->rollback();
      return problem(err, "line " + std::to_string(lineNo) + ": " + r.status().message() + "; nothing written");
    }
    ++rows;
  }
  // The single commit for all rows. Input without any rows also gets here and reports 0 rows
  // inserted.
  mdb::Status st = (*w)->commit();
  if (!st) return problem(err, st.message());
  out << rows << " rows inserted\n";
  return kOk;
}

// Reads "--where COL=VALUE ... --set COL=VALUE ..." into conditions and assignments.
int readAssignments(const std::vector<std::string>& a, size_t from, const std::vector<mdb::write::WritableColumn>& cols,
                    std::vector<mdb::write::Condition>& where, mdb::write::FieldValues& set, std::ostream& err) {
  // An option holds until the next one: --where A=1 B=2 --set C=3 gives two conditions and one
  // assignment.
  enum { None, Where, Set } mode = None;
  for (size_t i = from; i < a.size(); ++i) {
    if (a[i] == "--where") {
      mode = Where;
      continue;
    }
    if (a[i] == "--set") {
      mode = Set;
      continue;
    }
    // Only the first = divides, so a value may itself contain one.
    size_t eq = a[i].find('=');
    if (mode == None || eq == std::string::npos)
      return usage(err, "expected COL=VALUE after --where or --set, got " + a[i]);
    std::string col = a[i].substr(0, eq);
    const auto* c = findColumn(cols, col);
    if (!c) return problem(err, "no column " + col);
    // The value goes in as a JSON string and so is never null: COL= gives a Text column an empty
    // text, not NULL.
    auto v = valueFor(*c, Json(a[i].substr(eq + 1)));
    if (!v) return problem(err, v.status().message());
    if (mode == Where) where.push_back(mdb::write::Condition{c->name, *v});
    else set.emplace_back(c->name, *v);
  }
  return kOk;
}

int update(const std::vector<std::string>& a, std::ostream& out, std::ostream& err, bool isDelete) {
  if (a.size() < 3)
    return usage(err, std::string(isDelete ? "delete" : "update") + " takes a file, a table and conditions");
  // The file is opened before the conditions are read because the columns' types decide how each
  // value is parsed.
  auto w = mdb::write::DatabaseWriter::open(a[1]);
  if (!w) return problem(err, w.status().message());
  reportRecovery((*w)->recovery(), err);
  auto cols = (*w)->columns(a[2]);
  if (!cols) return problem(err, cols.status().message());
  std::vector<mdb::write::Condition> where;
  mdb::write::FieldValues set;
  if (int rc = readAssignments(a, 3, *cols, where, set, err); rc != kOk) return rc;
  // These three checks come before the writer is asked to change anything, so neither command runs
  // without a condition.
  if (where.empty()) return usage(err, "at least one --where COL=VALUE is needed");
  if (isDelete && !set.empty()) return usage(err, "delete takes no --set");
  if (!isDelete && set.empty()) return usage(err, "update needs at least one --set COL=VALUE");
  // Both calls give the number of rows changed, which is printed after the commit. No matching row
  // is not treated as an error here.
  auto n = isDelete ? (*w)->remove(a[2], where) : (*w)->update(a[2], where, set);
  if (!n) {
    (*w)->rollback();
    return problem(err, n.status().message() + "; nothing written");
  }
  mdb::Status st = (*w)->commit();
  if (!st) return problem(err, st.message());
  out << *n << (isDelete ? " rows deleted\n" : " rows updated\n");
  return kOk;
}

}  // namespace

// Shared by the read and the write commands. Any other action prints nothing.
void reportRecovery(const mdb::write::RecoveryOutcome& outcome, std::ostream& err) {
  using Action = mdb::write::RecoveryOutcome::Action;
  if (outcome.action == Action::RolledBack)
    err << "mdbtool: rolled back an interrupted write from " << outcome.journalPath << "\n";
  if (outcome.action == Action::DiscardedUnfinished)
    err << "mdbtool: removed the unfinished rollback journal " << outcome.journalPath
        << " (the file was never touched)\n";
}

// Must list the same names as runWriteCommand: a command added only there would never reach it,
// since the caller asks here first.
bool isWriteCommand(const std::string& c) {
  return c == "create" || c == "create-table" || c == "insert" || c == "update" || c == "delete";
}

int runWriteCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  // at() throws on an empty list; the main dispatcher has already turned that case away.
  const std::string& c = args.at(0);
  if (c == "create") return create(args, out, err);
  if (c == "create-table") return createTable(args, out, err);
  if (c == "insert") return insert(args, in, out, err);
  if (c == "update") return update(args, out, err, false);
  if (c == "delete") return update(args, out, err, true);
  return usage(err, "unknown command " + c);
}

}  // namespace mdbtool
