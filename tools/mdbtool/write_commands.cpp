#include "write_commands.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "mdb/database_creator.h"
#include "mdb/database_writer.h"
#include "mdb/table_creator.h"
#include "mdb/value_format.h"

namespace mdbtool {

using mdb::ColumnType;
using mdb::Value;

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

// A small JSON reader: enough for schemas and the rows `export --format jsonl` prints.
struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  std::string text;  // a number's literal text, or a string's UTF-8
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;
  const Json* get(const std::string& key) const {
    for (const auto& [k, v] : members)
      if (k == key) return &v;
    return nullptr;
  }
};

class JsonParser {
 public:
  explicit JsonParser(const std::string& s) : s_(s) {}
  bool parse(Json& out, std::string& error) {
    if (!value(out)) {
      error = error_.empty() ? "malformed JSON" : error_;
      return false;
    }
    skip();
    if (i_ != s_.size()) {
      error = "unexpected text after the JSON value";
      return false;
    }
    return true;
  }

 private:
  void skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool literal(const char* word) {
    size_t n = std::char_traits<char>::length(word);
    if (s_.compare(i_, n, word) != 0) return false;
    i_ += n;
    return true;
  }
  bool string(std::string& out) {
    if (i_ >= s_.size() || s_[i_] != '"') return false;
    ++i_;
    std::u16string pending;
    auto flush = [&] {
      if (!pending.empty()) out += mdb::utf8FromUtf16(pending);
      pending.clear();
    };
    while (i_ < s_.size() && s_[i_] != '"') {
      char c = s_[i_++];
      if (c != '\\') {
        flush();
        out.push_back(c);
        continue;
      }
      if (i_ >= s_.size()) return false;
      char e = s_[i_++];
      switch (e) {
        case '"': flush(); out.push_back('"'); break;
        case '\\': flush(); out.push_back('\\'); break;
        case '/': flush(); out.push_back('/'); break;
        case 'b': flush(); out.push_back('\b'); break;
        case 'f': flush(); out.push_back('\f'); break;
        case 'n': flush(); out.push_back('\n'); break;
        case 'r': flush(); out.push_back('\r'); break;
        case 't': flush(); out.push_back('\t'); break;
        case 'u': {
          if (i_ + 4 > s_.size()) return false;
          char16_t u = static_cast<char16_t>(std::strtoul(s_.substr(i_, 4).c_str(), nullptr, 16));
          i_ += 4;
          pending.push_back(u);  // surrogate pairs are joined when flushed
          break;
        }
        default: return false;
      }
    }
    flush();
    if (i_ >= s_.size()) return false;
    ++i_;
    return true;
  }
  bool value(Json& out) {
    skip();
    if (i_ >= s_.size()) return false;
    char c = s_[i_];
    if (c == '{') {
      ++i_;
      out.kind = Json::Kind::Object;
      skip();
      if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
      while (true) {
        skip();
        std::string key;
        if (!string(key)) return false;
        skip();
        if (i_ >= s_.size() || s_[i_++] != ':') return false;
        Json v;
        if (!value(v)) return false;
        out.members.emplace_back(std::move(key), std::move(v));
        skip();
        if (i_ < s_.size() && s_[i_] == ',') {
          ++i_;
          continue;
        }
        if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
        return false;
      }
    }
    if (c == '[') {
      ++i_;
      out.kind = Json::Kind::Array;
      skip();
      if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
      while (true) {
        Json v;
        if (!value(v)) return false;
        out.items.push_back(std::move(v));
        skip();
        if (i_ < s_.size() && s_[i_] == ',') {
          ++i_;
          continue;
        }
        if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
        return false;
      }
    }
    if (c == '"') {
      out.kind = Json::Kind::String;
      return string(out.text);
    }
    if (literal("true")) return out.kind = Json::Kind::Bool, out.boolean = true, true;
    if (literal("false")) return out.kind = Json::Kind::Bool, out.boolean = false, true;
    if (literal("null")) return out.kind = Json::Kind::Null, true;
    size_t start = i_;
    while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '-' || s_[i_] == '+' ||
                              s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E'))
      ++i_;
    if (i_ == start) return false;
    out.kind = Json::Kind::Number;
    out.text = s_.substr(start, i_ - start);
    return true;
  }
  const std::string& s_;
  size_t i_ = 0;
  std::string error_;
};

// --- values as text, read as the column's type ---------------------------------------------

bool parseDecimal(const std::string& s, bool& negative, unsigned __int128& magnitude, uint8_t& scale) {
  size_t i = 0;
  negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  magnitude = 0;
  scale = 0;
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    if (s[i] == '.' && !point) {
      point = true;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    if (magnitude > (~static_cast<unsigned __int128>(0)) / 10 - 10) return false;
    magnitude = magnitude * 10 + static_cast<unsigned>(s[i] - '0');
    digits = true;
    if (point) ++scale;
  }
  return digits;
}

// Days since 1899-12-30 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468 + 25569;  // 1970-01-01 is day 25569
}

bool parseDateTime(const std::string& s, double& days) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  int n = std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &sec);
  if (n != 3 && n != 6) return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 59) return false;
  double whole = static_cast<double>(daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)));
  double fraction = (h * 3600 + mi * 60 + sec) / 86400.0;
  // Before 1899-12-30 the time of day still counts away from zero, as Jet stores it.
  days = whole < 0 ? whole - fraction : whole + fraction;
  return true;
}

bool parseHex(std::string s, mdb::Bytes& out) {
  std::string clean;
  for (char c : s)
    if (std::isxdigit(static_cast<unsigned char>(c))) clean.push_back(c);
    else if (c != '{' && c != '}' && c != '-' && c != ' ') return false;
  if (clean.size() % 2) return false;
  for (size_t i = 0; i < clean.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(clean.substr(i, 2), nullptr, 16)));
  return true;
}

// A value for a column from its text (command line) or JSON form.
mdb::Result<Value> valueFor(const mdb::write::WritableColumn& c, const Json& j) {
  auto bad = [&](const std::string& what) {
    return mdb::Status::error(mdb::ErrorCode::InvalidArgument,
                              "column " + c.name + ": " + what);
  };
  if (j.kind == Json::Kind::Null) return Value();
  const std::string& t = j.text;
  switch (c.type) {
    case ColumnType::Boolean:
      if (j.kind == Json::Kind::Bool) return Value(j.boolean);
      if (t == "true" || t == "1" || t == "yes") return Value(true);
      if (t == "false" || t == "0" || t == "no") return Value(false);
      return bad("expected true or false, got " + t);
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long: {
      char* end = nullptr;
      long long v = std::strtoll(t.c_str(), &end, 10);
      if (t.empty() || *end) return bad("expected a whole number, got " + t);
      if (v < INT32_MIN || v > INT32_MAX) return bad("value " + t + " is out of range");
      return Value(static_cast<int32_t>(v));
    }
    case ColumnType::Single:
    case ColumnType::Double: {
      char* end = nullptr;
      double v = std::strtod(t.c_str(), &end);
      if (t.empty() || *end) return bad("expected a number, got " + t);
      return Value(v);
    }
    case ColumnType::Currency: {
      bool neg;
      unsigned __int128 mag;
      uint8_t scale;
      if (!parseDecimal(t, neg, mag, scale) || scale > 4) return bad("expected an amount with at most 4 decimals, got " + t);
      while (scale < 4) mag *= 10, ++scale;
      if (mag > static_cast<unsigned __int128>(INT64_MAX)) return bad("value " + t + " is out of range");
      int64_t v = static_cast<int64_t>(mag);
      return Value(mdb::Currency{neg ? -v : v});
    }
    case ColumnType::Numeric: {
      mdb::Numeric n;
      if (!parseDecimal(t, n.negative, n.magnitude, n.scale)) return bad("expected a decimal number, got " + t);
      return Value(n);
    }
    case ColumnType::DateTime: {
      double d;
      if (!parseDateTime(t, d)) return bad("expected YYYY-MM-DD or YYYY-MM-DD HH:MM:SS, got " + t);
      return Value(mdb::DateTime{d});
    }
    case ColumnType::Text:
    case ColumnType::Memo:
      return Value(t);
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
      const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
      for (int i = 0; i < 16; ++i) g.bytes[static_cast<size_t>(i)] = b[static_cast<size_t>(order[i])];
      return Value(g);
    }
    default:
      return bad("the column's type cannot be written");
  }
}

Json textJson(const std::string& s) {
  Json j;
  j.kind = Json::Kind::String;
  j.text = s;
  return j;
}

const mdb::write::WritableColumn* findColumn(const std::vector<mdb::write::WritableColumn>& cols, const std::string& name) {
  for (const auto& c : cols)
    if (c.name.size() == name.size() &&
        std::equal(c.name.begin(), c.name.end(), name.begin(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); }))
      return &c;
  return nullptr;
}

// --- commands ---------------------------------------------------------------------------------

int create(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  std::string file, format;
  int codePage = -1;
  for (size_t i = 1; i < a.size(); ++i) {
    if (a[i] == "--format" && i + 1 < a.size()) format = a[++i];
    else if (a[i] == "--codepage" && i + 1 < a.size()) codePage = std::atoi(a[++i].c_str());
    else if (!a[i].empty() && a[i][0] == '-') return usage(err, "unknown option " + a[i]);
    else if (file.empty()) file = a[i];
    else return usage(err, "create takes one file");
  }
  if (file.empty() || (format != "jet3" && format != "jet4")) return usage(err, "create needs a file and --format jet3|jet4");
  if (codePage == -1) codePage = 1252;
  if (codePage <= 0 || codePage > 65535) return usage(err, "--codepage needs a Windows code page number");
  mdb::Status st = mdb::write::createDatabase(file, {format == "jet4", static_cast<uint16_t>(codePage)});
  if (!st) return problem(err, st.message());
  out << file << ": created (" << format << ", code page " << codePage << ")\n";
  return kOk;
}

mdb::Result<ColumnType> typeNamed(const std::string& n) {
  static const std::map<std::string, ColumnType> types = {
      {"boolean", ColumnType::Boolean}, {"byte", ColumnType::Byte},       {"integer", ColumnType::Integer},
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
  std::ifstream in(a[2]);
  if (!in) return problem(err, a[2] + ": cannot read the schema");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  Json schema;
  std::string jsonError;
  if (!JsonParser(text).parse(schema, jsonError)) return problem(err, a[2] + ": " + jsonError);
  const Json* name = schema.get("name");
  const Json* columns = schema.get("columns");
  if (!name || name->kind != Json::Kind::String || !columns || columns->kind != Json::Kind::Array)
    return problem(err, a[2] + ": a schema needs \"name\" and \"columns\"");
  mdb::write::TableSpec layoutSpec;
  layoutSpec.name = name->text;
  for (const Json& c : columns->items) {
    const Json* cn = c.get("name");
    const Json* ct = c.get("type");
    if (!cn || !ct || cn->kind != Json::Kind::String || ct->kind != Json::Kind::String)
      return problem(err, a[2] + ": every column needs \"name\" and \"type\"");
    auto type = typeNamed(ct->text);
    if (!type) return problem(err, a[2] + ": column " + cn->text + ": " + type.status().message());
    mdb::write::ColumnSpec col;
    col.name = cn->text;
    col.type = *type;
    if (const Json* s = c.get("size")) col.size = static_cast<uint16_t>(std::atoi(s->text.c_str()));
    if (const Json* s = c.get("autonumber")) col.autoNumber = s->kind == Json::Kind::Bool && s->boolean;
    if (const Json* s = c.get("required")) col.required = s->kind == Json::Kind::Bool && s->boolean;
    if (const Json* s = c.get("precision")) col.precision = static_cast<uint8_t>(std::atoi(s->text.c_str()));
    if (const Json* s = c.get("scale")) col.scale = static_cast<uint8_t>(std::atoi(s->text.c_str()));
    if (const Json* d = c.get("default")) {
      if (d->kind == Json::Kind::String) col.defaultValue = Value(d->text);
      else if (d->kind == Json::Kind::Bool) col.defaultValue = Value(d->boolean);
      else if (d->kind == Json::Kind::Number) {
        double v = std::strtod(d->text.c_str(), nullptr);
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
  if (!created) return problem(err, created.status().message());
  mdb::Status st = (*w)->commit();
  if (!st) return problem(err, st.message());
  out << a[1] << ": table " << layoutSpec.name << " created\n";
  return kOk;
}

int insert(const std::vector<std::string>& a, std::istream& in, std::ostream& out, std::ostream& err) {
  if (a.size() != 3) return usage(err, "insert takes a file and a table, and rows on standard input");
  auto w = mdb::write::DatabaseWriter::open(a[1]);
  if (!w) return problem(err, w.status().message());
  reportRecovery((*w)->recovery(), err);
  auto cols = (*w)->columns(a[2]);
  if (!cols) return problem(err, cols.status().message());
  std::string line;
  size_t lineNo = 0, rows = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Json row;
    std::string jsonError;
    if (!JsonParser(line).parse(row, jsonError) || row.kind != Json::Kind::Object)
      return problem(err, "line " + std::to_string(lineNo) + ": " + (jsonError.empty() ? "not a JSON object" : jsonError) +
                              "; nothing written");
    mdb::write::FieldValues values;
    for (const auto& [k, v] : row.members) {
      const auto* c = findColumn(*cols, k);
      if (!c) return problem(err, "line " + std::to_string(lineNo) + ": table " + a[2] + " has no column " + k + "; nothing written");
      if (c->autoNumber && v.kind == Json::Kind::Null) continue;
      Json asText = v;
      if (v.kind == Json::Kind::Number || v.kind == Json::Kind::String) asText.text = v.text;
      auto value = valueFor(*c, asText);
      if (!value) return problem(err, "line " + std::to_string(lineNo) + ": " + value.status().message() + "; nothing written");
      values.emplace_back(c->name, *value);
    }
    auto r = (*w)->insert(a[2], values);
    if (!r) {
      (*w)->rollback();
      return problem(err, "line " + std::to_string(lineNo) + ": " + r.status().message() + "; nothing written");
    }
    ++rows;
  }
  mdb::Status st = (*w)->commit();
  if (!st) return problem(err, st.message());
  out << rows << " rows inserted\n";
  return kOk;
}

// Reads "--where COL=VALUE ... --set COL=VALUE ..." into conditions and assignments.
int readAssignments(const std::vector<std::string>& a, size_t from, const std::vector<mdb::write::WritableColumn>& cols,
                    std::vector<mdb::write::Condition>& where, mdb::write::FieldValues& set, std::ostream& err) {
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
    size_t eq = a[i].find('=');
    if (mode == None || eq == std::string::npos) return usage(err, "expected COL=VALUE after --where or --set, got " + a[i]);
    std::string col = a[i].substr(0, eq);
    const auto* c = findColumn(cols, col);
    if (!c) return problem(err, "no column " + col);
    auto v = valueFor(*c, textJson(a[i].substr(eq + 1)));
    if (!v) return problem(err, v.status().message());
    if (mode == Where) where.push_back(mdb::write::Condition{c->name, *v});
    else set.emplace_back(c->name, *v);
  }
  return kOk;
}

int update(const std::vector<std::string>& a, std::ostream& out, std::ostream& err, bool isDelete) {
  if (a.size() < 3) return usage(err, std::string(isDelete ? "delete" : "update") + " takes a file, a table and conditions");
  auto w = mdb::write::DatabaseWriter::open(a[1]);
  if (!w) return problem(err, w.status().message());
  reportRecovery((*w)->recovery(), err);
  auto cols = (*w)->columns(a[2]);
  if (!cols) return problem(err, cols.status().message());
  std::vector<mdb::write::Condition> where;
  mdb::write::FieldValues set;
  if (int rc = readAssignments(a, 3, *cols, where, set, err); rc != kOk) return rc;
  if (where.empty()) return usage(err, "at least one --where COL=VALUE is needed");
  if (isDelete && !set.empty()) return usage(err, "delete takes no --set");
  if (!isDelete && set.empty()) return usage(err, "update needs at least one --set COL=VALUE");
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

void reportRecovery(const mdb::write::RecoveryOutcome& outcome, std::ostream& err) {
  using Action = mdb::write::RecoveryOutcome::Action;
  if (outcome.action == Action::RolledBack)
    err << "mdbtool: rolled back an interrupted write from " << outcome.journalPath << "\n";
  if (outcome.action == Action::DiscardedUnfinished)
    err << "mdbtool: removed the unfinished rollback journal " << outcome.journalPath
        << " (the file was never touched)\n";
}

bool isWriteCommand(const std::string& c) {
  return c == "create" || c == "create-table" || c == "insert" || c == "update" || c == "delete";
}

int runWriteCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  const std::string& c = args.at(0);
  if (c == "create") return create(args, out, err);
  if (c == "create-table") return createTable(args, out, err);
  if (c == "insert") return insert(args, in, out, err);
  if (c == "update") return update(args, out, err, false);
  if (c == "delete") return update(args, out, err, true);
  return usage(err, "unknown command " + c);
}

}  // namespace mdbtool
