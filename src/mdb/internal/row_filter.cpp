/*
 * Binds the conditions of a read request to the columns of one table and then tests stored rows
 * against them one at a time. compileRead looks up the column names, has compileCondition convert
 * each value once, and sorts the single conditions by cost. rowMatches then runs per row: single
 * conditions first, then the one-of groups through oneOfMatches, stopping at the first that fails.
 * A result of false is an ordinary mismatch, while an error status means that a column name was
 * not found or that stored bytes could not be read. The scratch text is shared by the comparisons
 * and overwritten by each decode.
 */
#include "mdb/internal/row_filter.h"
#include "mdb/names.h"

#include "mdb/value_equality.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace mdb::internal {

namespace {

bool isTextType(ColumnType t) { return t == ColumnType::Text || t == ColumnType::Memo; }

bool isNumberType(ColumnType t) { return factsOf(t).number; }

// The number a condition value stands for, if it is one (Boolean as Jet's -1/0; a text read by
// the one text-to-number rule).
std::optional<double> conditionNumber(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return mdb::numberInText(*s);
  return mdb::numberOf(v);
}

// Plain UCS-2 little-endian bytes of a UTF-8 text.
std::string toUcs2(std::string_view utf8) {
  std::u16string units = utf8ToUtf16(utf8);
  std::string out(units.size() * 2, '\0');
  for (size_t i = 0; i < units.size(); ++i) {
    // Low byte first: U+20AC becomes AC 20. A character that needs a surrogate pair takes two
    // units and so four bytes.
    out[2 * i] = static_cast<char>(units[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return out;
}

// The compressed form of a text: FF FE and one byte per character. A text with a character
// outside U+0001..U+00FF has none that is unique (it needs mode switches), so it gets "".
std::string toCompressed(std::string_view utf8) {
  std::u16string units = utf8ToUtf16(utf8);
  std::string out = "\xFF\xFE";
  for (char16_t u : units) {
    // Surrogate units are above 0xFF, so they end up here too. By contrast "aé" passes and gives
    // FF FE 61 E9.
    if (u == 0 || u > 0xFF) return "";
    out.push_back(static_cast<char>(u));
  }
  return out;
}

// Cheap comparisons first: a number is compared without decoding anything else.
int costOf(CompiledCondition::Kind k) {
  switch (k) {
    // Sorting first lets rowMatches reject a row before it looks up any column.
    case CompiledCondition::Kind::Never: return 0;
    case CompiledCondition::Kind::NumberEquals: return 1;
    case CompiledCondition::Kind::BytesEquals: return 2;
    case CompiledCondition::Kind::TextEquals: return 3;
    case CompiledCondition::Kind::TextAsNumber: return 4;
  }
  return 5;
}

// One equality condition compiled against a column.
CompiledCondition compileCondition(const TableDefinition& def, size_t column, const Value& v, bool jet4) {
  // The kind starts as Never, and a branch that cannot use the value leaves it so. The text "abc"
  // against a numeric column, or a number against a GUID column, therefore compiles to a condition
  // that rejects every row instead of raising an error.
  CompiledCondition cc;
  cc.column = column;
  ColumnType type = def.columns[column].info.type;
  if (isNull(v)) {
    cc.kind = CompiledCondition::Kind::Never;  // Jet's "= NULL" is never true
  } else if (isTextType(type)) {
    if (const auto* s = std::get_if<std::string>(&v)) {
      cc.kind = CompiledCondition::Kind::TextEquals;
      cc.text = *s;
      // Both forms are filled for Memo columns as well, but the comparisons use them just for Text
      // columns; a Memo is compared after decoding.
      if (jet4) {
        cc.ucs2 = toUcs2(*s);
        cc.compressed = toCompressed(*s);
      }
    } else if (auto n = conditionNumber(v)) {
      // The value is not a text, so the stored text is converted instead: every spelling that
      // numberInText reads as this number matches.
      cc.kind = CompiledCondition::Kind::TextAsNumber;
      cc.number = *n;
    }
  } else if (isNumberType(type)) {
    if (auto n = conditionNumber(v)) {
      cc.kind = CompiledCondition::Kind::NumberEquals;
      cc.number = *n;
    }
  } else if (type == ColumnType::Guid) {
    // A plain byte string is not accepted for a GUID column, even one of the right size; the
    // condition stays Never.
    if (const auto* g = std::get_if<Guid>(&v)) {
      cc.kind = CompiledCondition::Kind::BytesEquals;
      cc.bytes.assign(g->bytes.begin(), g->bytes.end());
    }
  } else if (const auto* b = std::get_if<Bytes>(&v)) {
    cc.kind = CompiledCondition::Kind::BytesEquals;
    cc.bytes = *b;
  }
  return cc;
}

}  // namespace

// Names are resolved in the order projection, single conditions, one-of groups. The first unknown
// name ends the compilation with NotFound, and the partly built result is dropped.
Result<std::unique_ptr<PreparedRead::Compiled>> compileRead(const std::shared_ptr<const TableState>& tablePtr,
                                                            const ReadRequest& request) {
  const TableState& table = *tablePtr;
  const TableDefinition& def = table.definition;
  const std::string& file = table.database->channel->fileName();
  // Gives the position in def.columns, which is not the column's stored number: numbers can have
  // gaps. A result of -1 must be tested before the cast to size_t, or it would become a huge
  // index.
  auto find = [&](const std::string& name) -> int {
    for (size_t i = 0; i < def.columns.size(); ++i)
      if (sameName(def.columns[i].info.name, name)) return static_cast<int>(i);
    return -1;
  };
  auto notFound = [&](const std::string& name) {
    return Status::error(ErrorCode::NotFound, ErrorKind::FieldMissing,
                         file + ": table " + table.entry.name + ": no column " + name);
  };

  auto c = std::make_unique<PreparedRead::Compiled>();
  c->table = tablePtr;
  // The limit is just carried along; rowMatches does not count rows.
  c->limit = request.limit;
  // An empty list selects all columns in the definition's order. Otherwise the request's order is
  // kept, and a column named twice is returned twice.
  if (request.columns.empty()) {
    for (size_t i = 0; i < def.columns.size(); ++i) {
      c->projection.push_back(i);
      c->names.push_back(def.columns[i].info.name);
    }
  } else {
    for (const auto& name : request.columns) {
      int i = find(name);
      if (i < 0) return notFound(name);
      c->projection.push_back(static_cast<size_t>(i));
      // The name comes from the definition, so the result shows the stored spelling and not the
      // caller's.
      c->names.push_back(def.columns[static_cast<size_t>(i)].info.name);
    }
  }

  bool jet4 = table.database->format().isJet4();
  for (const auto& cond : request.where) {
    int i = find(cond.column);
    if (i < 0) return notFound(cond.column);
    c->conditions.push_back(compileCondition(def, static_cast<size_t>(i), cond.value, jet4));
  }
  for (const auto& oneOf : request.whereOneOf) {
    int i = find(oneOf.column);
    if (i < 0) return notFound(oneOf.column);
    CompiledOneOf group;
    group.column = static_cast<size_t>(i);
    const bool plainAndCompressed = jet4 && def.columns[group.column].info.type == ColumnType::Text;
    for (const Value& v : oneOf.values) {
      CompiledCondition cc = compileCondition(def, group.column, v, jet4);
      switch (cc.kind) {
        // This continues the loop over the values and so skips the reset of group.never below. If
        // a group's values are all unusable, or it has none, never stays true and rowMatches
        // rejects each row.
        case CompiledCondition::Kind::Never: continue;
        case CompiledCondition::Kind::TextEquals:
          // The same split as a single equality: a form it has compares as bytes, else decoded.
          if (plainAndCompressed && !cc.ucs2.empty()) {
            // For example, "abc" goes into plainForms and compressedForms. A text containing
            // U+20AC goes into plainForms and decodedWhenCompressed, because a compressed value
            // with mode switches can still hold it.
            group.plainForms.insert(cc.ucs2);
            if (cc.compressed.empty()) {
              group.decodedWhenCompressed.insert(cc.text);
            } else {
              group.compressedForms.insert(cc.compressed);
            }
          } else if (plainAndCompressed) {
            // There are no UCS-2 bytes to look up, as with an empty text, so the value is compared
            // decoded whichever form is stored.
            group.decodedWhenPlain.insert(cc.text);
            group.decodedWhenCompressed.insert(cc.text);
          } else {
            group.texts.insert(cc.text);
          }
          break;
        case CompiledCondition::Kind::TextAsNumber:
        case CompiledCondition::Kind::NumberEquals:
          if (cc.number != cc.number) continue;  // NaN equals nothing
          group.numbers.insert(cc.number == 0 ? 0.0 : cc.number);
          break;
        case CompiledCondition::Kind::BytesEquals: group.bytes.push_back(std::move(cc.bytes)); break;
      }
      group.never = false;
    }
    c->oneOf.push_back(std::move(group));
  }
  // All conditions must hold, so their order cannot change which intact rows match. It does decide
  // how early a row is rejected, and whether a damaged column is reached before another condition
  // fails. Equal costs keep the request's order.
  std::stable_sort(
      c->conditions.begin(), c->conditions.end(),
      [](const CompiledCondition& a, const CompiledCondition& b) { return costOf(a.kind) < costOf(b.kind); });
  return c;
}

namespace {

bool holdsBytes(const std::vector<std::vector<uint8_t>>& alternatives, const uint8_t* data, size_t size) {
  // The size is compared first, so memcmp reads within both buffers.
  for (const auto& b : alternatives)
    if (b.size() == size && std::memcmp(b.data(), data, size) == 0) return true;
  return false;
}

// Whether a non-null stored value equals one of the group's values.
Result<bool> oneOfMatches(const CompiledOneOf& group, const ColumnLayout& col, const ColumnBytes& cb,
                          ValueDecoder& decoder, FilterScratch& scratch, const PageChannel& channel,
                          const std::function<std::string()>& where) {
  // The caller has already dropped groups marked never and NULL columns, so at least one set here
  // has an entry.
  const ColumnType type = col.info.type;
  if (isTextType(type)) {
    ByteView b = cb.bytes;
    bool decoded = false;
    // Decodes at most once per call, however many of the checks below need the text. The flag is
    // local, so another group on the same column decodes again.
    auto decode = [&]() -> Status {
      if (decoded) return Status::ok();
      scratch.text.clear();
      MDB_TRY(decoder.decodeText(col, b, scratch.text));
      decoded = true;
      return Status::ok();
    };
    // A view into the row's own bytes, valid just as long as they are.
    const std::string_view stored(reinterpret_cast<const char*>(b.data()), b.size());
    // These sets are filled for Jet 4 Text columns alone, so the FF FE test is not applied to Memo
    // or Jet 3 bytes.
    if (!group.plainForms.empty() || !group.decodedWhenPlain.empty() || !group.decodedWhenCompressed.empty()) {
      bool isCompressed = b.size() >= 2 && b.u8Unchecked(0) == 0xFF && b.u8Unchecked(1) == 0xFE;
      const auto& forms = isCompressed ? group.compressedForms : group.plainForms;
      // A miss is not final: texts without this stored form, and numbers in the same group, are
      // still to be tried.
      if (forms.contains(stored)) return true;
      const auto& rest = isCompressed ? group.decodedWhenCompressed : group.decodedWhenPlain;
      if (!rest.empty()) {
        MDB_TRY(decode());
        if (rest.contains(scratch.text)) return true;
      }
    }
    if (!group.texts.empty()) {
      MDB_TRY(decode());
      if (group.texts.contains(scratch.text)) return true;
    }
    // One group can mix texts and numbers. With the values "abc" and 5, a stored "5" fails the
    // text lookups and matches here.
    if (!group.numbers.empty()) {
      MDB_TRY(decode());
      auto n = mdb::numberInText(scratch.text);
      if (n && group.numbers.count(*n == 0 ? 0.0 : *n)) return true;
    }
    return false;
  }
  if (!group.numbers.empty()) {
    double d = 0;
    if (!ValueDecoder::asDouble(col, cb, d)) {
      if (cb.bytes.size() == 0) return false;  // a zero-length variable value is NULL
      return channel.corrupt(where(), "column " + col.info.name + " has the wrong size for its type");
    }
    // A stored NaN is rejected before the lookup. Zero is normalized the same way as when the set
    // was filled, so -0 and 0 meet.
    return d == d && group.numbers.count(d == 0 ? 0.0 : d) != 0;
  }
  if (!group.bytes.empty()) {
    // An OLE value can be stored outside the row, with the row holding a reference to it, so the
    // decoder has to produce the real bytes before they are compared.
    if (type == ColumnType::Ole) {
      Value v;
      MDB_TRY(decoder.decode(col, cb, v));
      const auto* b = std::get_if<Bytes>(&v);
      return b && holdsBytes(group.bytes, b->data(), b->size());
    }
    return holdsBytes(group.bytes, cb.bytes.data(), cb.bytes.size());
  }
  return false;
}

}  // namespace

// The row must already be cracked, and by the same definition the read was compiled against, since
// the conditions hold indexes into its columns.
Result<bool> rowMatches(const PreparedRead::Compiled& read, const RowCodec& row, ValueDecoder& decoder,
                        FilterScratch& scratch, const PageChannel& channel, const std::string& tableWhere,
                        uint16_t slot) {
  // A lambda, so that the message text is built when an error is reported and not for each row.
  auto where = [&] { return tableWhere + " row " + std::to_string(slot); };
  const TableDefinition& def = read.table->definition;
  for (const auto& cc : read.conditions) {
    if (cc.kind == CompiledCondition::Kind::Never) return false;
    const ColumnLayout& col = def.columns[cc.column];
    ColumnBytes cb;
    const char* problem = nullptr;
    if (!row.column(col, cb, problem))
      return channel.corrupt(where(), std::string(problem) + " (column " + col.info.name + ")");
    // NULL equals nothing. Boolean columns do not end here: they have their own two states and go
    // on to the number comparison.
    if (cb.state == ColumnBytes::State::Null) return false;
    switch (cc.kind) {
      case CompiledCondition::Kind::Never: return false;
      case CompiledCondition::Kind::TextEquals: {
        ByteView b = cb.bytes;
        if (col.info.type == ColumnType::Text && !cc.ucs2.empty()) {
          bool isCompressed = b.size() >= 2 && b.u8Unchecked(0) == 0xFF && b.u8Unchecked(1) == 0xFE;
          // Both stored forms of a text are unique, so each compares byte for byte, without
          // decoding: plain UCS-2 always, compressed when the text has a compressed form.
          const std::string* form = !isCompressed ? &cc.ucs2 : cc.compressed.empty() ? nullptr : &cc.compressed;
          // No form means the stored value is compressed but the wanted text has no unique
          // compressed form. Control then falls through to the decoding below.
          if (form) {
            if (b.size() != form->size() || std::memcmp(b.data(), form->data(), b.size()) != 0) return false;
            break;
          }
        }
        scratch.text.clear();
        MDB_TRY(decoder.decodeText(col, b, scratch.text));
        // The UTF-8 bytes must be identical, so upper and lower case differ.
        if (scratch.text != cc.text) return false;
        break;
      }
      case CompiledCondition::Kind::TextAsNumber: {
        scratch.text.clear();
        MDB_TRY(decoder.decodeText(col, cb.bytes, scratch.text));
        auto n = mdb::numberInText(scratch.text);
        if (!n || *n != cc.number) return false;
        break;
      }
      case CompiledCondition::Kind::NumberEquals: {
        double d = 0;
        if (!ValueDecoder::asDouble(col, cb, d)) {
          if (cb.bytes.size() == 0) return false;  // a zero-length variable value is NULL
          return channel.corrupt(where(), "column " + col.info.name + " has the wrong size for its type");
        }
        // A NaN condition needs no test of its own here: it differs from every number, so the row
        // is rejected.
        if (d != cc.number) return false;
        break;
      }
      case CompiledCondition::Kind::BytesEquals: {
        if (col.info.type == ColumnType::Ole) {
          Value v;
          MDB_TRY(decoder.decode(col, cb, v));
          const auto* b = std::get_if<Bytes>(&v);
          if (!b || *b != cc.bytes) return false;
        } else {
          ByteView b = cb.bytes;
          if (b.size() != cc.bytes.size() || std::memcmp(b.data(), cc.bytes.data(), b.size()) != 0) return false;
        }
        break;
      }
    }
  }
  for (const auto& group : read.oneOf) {
    if (group.never) return false;
    const ColumnLayout& col = def.columns[group.column];
    ColumnBytes cb;
    const char* problem = nullptr;
    if (!row.column(col, cb, problem))
      return channel.corrupt(where(), std::string(problem) + " (column " + col.info.name + ")");
    if (cb.state == ColumnBytes::State::Null) return false;
    // The outer result tells whether the comparison could be made, the inner one whether it
    // matched. Both are tested, so a read error is not mistaken for a mismatch.
    auto match = oneOfMatches(group, col, cb, decoder, scratch, channel, where);
    if (!match) return match.status();
    if (!*match) return false;
  }
  return true;
}

}  // namespace mdb::internal
