/*
 * Turns values into the bytes a column stores and back, and compares or describes values. Encoding
 * checks kind, range and length before it produces bytes, so a refused value leaves nothing half
 * written. Both decode methods end in decodeBytes; ValueDecoder first settles nulls and yes/no
 * values from the field's state and fetches long values into scratch_, while ValueCodec expects
 * the value's own bytes. Text goes through the text codec, which is chosen by the format of the
 * database.
 */
#include "mdb/internal/value_codec.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "mdb/column_sizes.h"
#include "mdb/internal/database_state.h"

namespace mdb::internal {

namespace {

Status badType(const ValueColumn& c, const char* expected) {
  return Status::error(ErrorCode::InvalidArgument, "column " + std::string(c.name) + " takes " + expected);
}
Status outOfRange(const ValueColumn& c, const std::string& value) {
  return Status::error(ErrorCode::InvalidArgument,
                       "value " + value + " is out of range for column " + std::string(c.name));
}

// Any numeric alternative as a double / as an integer when it is whole.
bool numberOf(const Value& v, double& out) {
  // Currency counts ten-thousandths, so a scaled 12345 is 1.2345. Booleans, dates and Numeric
  // values return false, which makes callers handle them separately or refuse them.
  if (auto p = std::get_if<uint8_t>(&v)) out = *p;
  else if (auto p = std::get_if<int16_t>(&v)) out = *p;
  else if (auto p = std::get_if<int32_t>(&v)) out = *p;
  else if (auto p = std::get_if<float>(&v)) out = *p;
  else if (auto p = std::get_if<double>(&v)) out = *p;
  else if (auto p = std::get_if<Currency>(&v)) out = static_cast<double>(p->scaled) / 10000.0;
  else return false;
  return true;
}
bool wholeNumberOf(const Value& v, int64_t& out) {
  if (auto p = std::get_if<uint8_t>(&v)) out = *p;
  else if (auto p = std::get_if<int16_t>(&v)) out = *p;
  else if (auto p = std::get_if<int32_t>(&v)) out = *p;
  else if (auto p = std::get_if<bool>(&v)) out = *p ? 1 : 0;
  else {
    double d;
    // NaN and infinity are ruled out before floor is compared. The 9e18 bound lies below 2^63, so
    // the cast that follows is defined.
    if (!numberOf(v, d) || !std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9e18) return false;
    out = static_cast<int64_t>(d);
  }
  return true;
}

// Copies the value's memory as it is, so the result is little-endian because the host is.
template <typename T>
std::vector<uint8_t> le(T v) {
  std::vector<uint8_t> b(sizeof(T));
  std::memcpy(b.data(), &v, sizeof(T));
  return b;
}

// 10^38 is the largest power of ten that fits 128 bits, so n must not exceed 38.
unsigned __int128 pow10(int n) {
  unsigned __int128 r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

}  // namespace

ValueCodec ValueCodec::forDatabase(bool jet4, uint16_t codePage) {
  if (jet4) return ValueCodec(true, nullptr);
  auto text = CodePageText::forCodePage(codePage);
  // The converters are cached for the life of the program, so the plain pointer stays valid.
  return ValueCodec(false, text ? text->get() : nullptr, codePage);
}

// A null value matches no case and ends in badType, so callers deal with nulls before calling. For
// Memo and Ole the result is the full content, with no length limit applied.
Result<std::vector<uint8_t>> ValueCodec::encode(const ValueColumn& c, const Value& v) const {
  const ColumnType type = c.type;
  const std::string name(c.name);  // for messages
  switch (type) {
    case ColumnType::Boolean: {
      int64_t i;
      if (!wholeNumberOf(v, i)) return badType(c, "yes/no");
      // Any non-zero whole number counts as true and is written as 1.
      return std::vector<uint8_t>{static_cast<uint8_t>(i != 0)};
    }
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long: {
      int64_t i;
      // Integers are widened to 64 bits first and then checked against the column's own limits, so
      // 300 or -1 for a Byte column is refused, not wrapped.
      if (!wholeNumberOf(v, i)) return badType(c, "a whole number");
      if (type == ColumnType::Byte) {
        if (i < 0 || i > 255) return outOfRange(c, std::to_string(i));
        return std::vector<uint8_t>{static_cast<uint8_t>(i)};
      }
      if (type == ColumnType::Integer) {
        if (i < INT16_MIN || i > INT16_MAX) return outOfRange(c, std::to_string(i));
        return le(static_cast<int16_t>(i));
      }
      if (i < INT32_MIN || i > INT32_MAX) return outOfRange(c, std::to_string(i));
      return le(static_cast<int32_t>(i));
    }
    case ColumnType::Currency: {
      // A Currency is already in the stored unit and is written exactly, without passing through a
      // double.
      if (auto p = std::get_if<Currency>(&v)) return le(p->scaled);
      double d;
      if (!numberOf(v, d)) return badType(c, "a currency amount");
      // Other numbers are rounded to four decimals: 1.23456 becomes 12346. The bound on the next
      // line keeps the result within 64 bits before the cast.
      double scaled = std::round(d * 10000.0);
      if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18) return outOfRange(c, describeValue(v));
      return le(static_cast<int64_t>(scaled));
    }
    case ColumnType::Single: {
      double d;
      if (!numberOf(v, d)) return badType(c, "a number");
      // Tested before narrowing, since converting a double beyond float's range is undefined.
      // Digits a float cannot hold are rounded without an error.
      if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return outOfRange(c, describeValue(v));
      return le(static_cast<float>(d));
    }
    case ColumnType::Double: {
      double d;
      if (!numberOf(v, d)) return badType(c, "a number");
      if (!std::isfinite(d)) return outOfRange(c, describeValue(v));
      return le(d);
    }
    case ColumnType::DateTime: {
      double d;
      // A plain number is accepted as a count of days, with the time as its fraction. The upper
      // limit checked below is exclusive, so all times on the last day pass.
      if (auto p = std::get_if<DateTime>(&v)) d = p->days;
      else if (!numberOf(v, d)) return badType(c, "a date");
      // Access's range: years 100 to 9999.
      if (!std::isfinite(d) || d < -657434.0 || d >= 2958466.0) return outOfRange(c, describeValue(v));
      return le(d);
    }
    case ColumnType::Guid: {
      auto p = std::get_if<Guid>(&v);
      if (!p) return badType(c, "a GUID");
      return std::vector<uint8_t>(p->bytes.begin(), p->bytes.end());
    }
    case ColumnType::Numeric: {
      Numeric n;
      if (auto p = std::get_if<Numeric>(&v)) {
        n = *p;
      } else {
        int64_t i;
        // Only whole values are taken from other types. A double such as 2.5 is refused, and a
        // fraction has to arrive as a Numeric.
        if (!wholeNumberOf(v, i)) return badType(c, "a decimal number");
        n.negative = i < 0;
        // Adding 1 before negating avoids overflow for the smallest 64-bit value, whose positive
        // form does not fit. For -5 it gives 4 + 1 = 5.
        n.magnitude = static_cast<unsigned __int128>(i < 0 ? -(i + 1) + uint64_t{1} : uint64_t(i));
        n.scale = 0;
      }
      // Bring to the column's scale; refuse a loss of digits or more digits than the precision.
      unsigned __int128 mag = n.magnitude;
      if (n.scale < c.scale) {
        // 12.5 is magnitude 125 at scale 1; for a column of scale 4 it becomes 125 * 1000 =
        // 125000.
        mag *= pow10(c.scale - n.scale);
      } else if (n.scale > c.scale) {
        unsigned __int128 div = pow10(n.scale - c.scale);
        // Only zeros may be cut off. From scale 3 to scale 1, 12500 becomes 125, while 12345
        // leaves a remainder of 45 and is refused.
        if (mag % div != 0) return outOfRange(c, "with more decimals than the column keeps");
        mag /= div;
      }
      // A column without a precision is treated as having 18 digits. The test for 39 below keeps
      // pow10 within 128 bits; with precision 5, a magnitude of 100000 is the first one refused.
      uint8_t precision = c.precision ? c.precision : 18;
      if (precision < 39 && mag >= pow10(precision)) return outOfRange(c, "with more digits than the column keeps");
      std::vector<uint8_t> b(17, 0);
      // Zero is written without the sign bit, so it has one stored form.
      b[0] = (n.negative && mag != 0) ? 0x80 : 0x00;
      // The four words go from most to least significant, but the bytes inside each are
      // little-endian. A magnitude of 1 therefore sets byte 13, not byte 16; decodeBytes reads the
      // same order.
      for (int w = 0; w < 4; ++w) {
        uint32_t word = static_cast<uint32_t>(mag >> (32 * (3 - w)));
        for (int k = 0; k < 4; ++k) b[1 + 4 * size_t(w) + size_t(k)] = static_cast<uint8_t>(word >> (8 * k));
      }
      return b;
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
      auto s = std::get_if<std::string>(&v);
      if (!s) return badType(c, "text");
      if (!jet4_) {
        // Stored values may take a best fit for a character the page lacks; without one the value
        // is refused.
        auto bytes = jet3Text_ ? jet3Text_->encode(*s, internal::Unheld::BestFit)
                               : Result<std::vector<uint8_t>>(
                                     Status::error(ErrorCode::Unsupported,
                                                   "code page " + std::to_string(codePage_) + " is not known to ICU"));
        if (!bytes)
          return Status::error(ErrorCode::InvalidArgument, "column " + name + ": " + bytes.status().message());
        // Measured on the encoded bytes, because that is what c.length limits. A Memo is not
        // limited here.
        if (type == ColumnType::Text && bytes->size() > c.length)
          return Status::error(ErrorCode::InvalidArgument, "text for column " + name + " is longer than its " +
                                                               std::to_string(c.length) + " characters");
        return bytes;
      }
      bool valid = true;
      std::u16string u = utf8ToUtf16(*s, &valid);
      if (!valid) return Status::error(ErrorCode::InvalidArgument, "text for column " + name + " is not valid UTF-8");
      // The length is in bytes at two per UTF-16 unit, so 100 allows 50 units and a surrogate pair
      // uses two of them. It is checked on the plain form: compression does not make room for
      // longer text.
      if (type == ColumnType::Text && u.size() * 2 > c.length)
        return Status::error(ErrorCode::InvalidArgument, "text for column " + name + " is longer than its " +
                                                             std::to_string(c.length / 2) + " characters");
      return encodeJet4Text(u, c.compressedUnicode);
    }
    case ColumnType::Binary:
    case ColumnType::Ole: {
      auto b = std::get_if<Bytes>(&v);
      if (!b) return badType(c, "binary data");
      if (type == ColumnType::Binary && b->size() > c.length)
        return Status::error(ErrorCode::InvalidArgument, "binary value for column " + name + " is longer than its " +
                                                             std::to_string(c.length) + " bytes");
      return *b;
    }
    // Unknown11 ends here too: its bytes can be decoded, but no encoding exists for it.
    default: break;
  }
  return Status::error(
      ErrorCode::Unsupported,
      "column " + name + " has type " + std::to_string(static_cast<int>(c.type)) + ", which the writer does not know");
}

namespace {

// The value of a present field's bytes; false when a fixed type's bytes are not its size. Shared
// by both decode entry points and kept inline: the reader's scans call it once per value.
[[gnu::always_inline]] inline bool decodeBytes(const ValueCodec& codec, ColumnType type, bool fixedLength,
                                               uint8_t precision, uint8_t scale, ByteView b, Value& out) {
  // The unchecked reads below depend on this size test. A need of 0 marks a type without a fixed
  // size, which is decoded from however many bytes there are.
  const size_t need = fixedValueSize(type);
  if (need != 0 && b.size() != need) {
    // Access writes a zero-length variable value for NULL in some system tables.
    if (b.size() == 0 && !fixedLength) {
      out = std::monostate{};
      return true;
    }
    return false;
  }
  switch (type) {
    case ColumnType::Boolean: out = b.size() > 0 && b.u8Unchecked(0) != 0; break;
    case ColumnType::Byte: out = b.u8Unchecked(0); break;
    case ColumnType::Integer: out = static_cast<int16_t>(b.u16Unchecked(0)); break;
    case ColumnType::Long: out = static_cast<int32_t>(b.u32Unchecked(0)); break;
    case ColumnType::Currency: out = Currency{static_cast<int64_t>(b.u64Unchecked(0))}; break;
    case ColumnType::Single: out = std::bit_cast<float>(b.u32Unchecked(0)); break;
    case ColumnType::Double: out = std::bit_cast<double>(b.u64Unchecked(0)); break;
    case ColumnType::DateTime: out = DateTime{std::bit_cast<double>(b.u64Unchecked(0))}; break;
    case ColumnType::Guid: {
      Guid g;
      // The 16 bytes keep their stored order, and encode writes them back in that same order.
      std::copy(b.data(), b.data() + 16, g.bytes.begin());
      out = g;
      break;
    }
    case ColumnType::Numeric: {
      Numeric n;
      n.negative = b.u8Unchecked(0) & 0x80;
      // Each step moves the earlier words up by 32 bits, so the first stored word ends as the most
      // significant.
      for (int w = 0; w < 4; ++w) n.magnitude = (n.magnitude << 32) | b.u32Unchecked(1 + size_t(w) * 4);
      // The 17 stored bytes hold only sign and magnitude, so precision and scale have to come from
      // the column.
      n.precision = precision;
      n.scale = scale;
      out = n;
      break;
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
      std::string s;
      codec.decodeText(b, s);
      out = std::move(s);
      break;
    }
    case ColumnType::Binary:
    case ColumnType::Ole:
    case ColumnType::Unknown11: out = Bytes(b.data(), b.data() + b.size()); break;
  }
  return true;
}

std::string wrongSize(std::string_view name, size_t size, ColumnType type) {
  return "column " + std::string(name) + " holds " + std::to_string(size) + " bytes, its type needs " +
         std::to_string(fixedValueSize(type));
}

}  // namespace

// Does no long-value lookup: for Memo and Ole columns b must be the content itself. The error
// names the column but no place in the file, which ValueDecoder::decode adds.
Status ValueCodec::decode(const ValueColumn& c, ByteView b, Value& out) const {
  if (!decodeBytes(*this, c.type, c.fixedLength, c.precision, c.scale, b, out))
    return Status::error(ErrorCode::Corrupt, wrongSize(c.name, b.size(), c.type));
  return Status::ok();
}

// Gets a number straight from the field's bytes, without building a Value. False means the type
// has no numeric form or the size is wrong.
bool ValueCodec::asDouble(ColumnType type, uint8_t scale, const ColumnBytes& cb, double& out) {
  if (cb.state == ColumnBytes::State::BooleanTrue) {
    // True is -1 here, as in Access, although encode writes the byte 1 and wholeNumberOf yields 1.
    out = -1;
    return true;
  }
  if (cb.state == ColumnBytes::State::BooleanFalse) {
    out = 0;
    return true;
  }
  ByteView b = cb.bytes;
  size_t need = fixedValueSize(type);
  if (need == 0 || b.size() != need) return false;
  switch (type) {
    case ColumnType::Byte: out = b.u8Unchecked(0); return true;
    case ColumnType::Integer: out = static_cast<int16_t>(b.u16Unchecked(0)); return true;
    case ColumnType::Long: out = static_cast<int32_t>(b.u32Unchecked(0)); return true;
    case ColumnType::Currency:
      out = static_cast<double>(static_cast<int64_t>(b.u64Unchecked(0))) / 10000.0;
      return true;
    case ColumnType::Single: out = std::bit_cast<float>(b.u32Unchecked(0)); return true;
    case ColumnType::Double:
    case ColumnType::DateTime: out = std::bit_cast<double>(b.u64Unchecked(0)); return true;
    case ColumnType::Numeric: {
      long double mag = 0;
      for (int w = 0; w < 4; ++w) mag = mag * 4294967296.0L + b.u32Unchecked(1 + size_t(w) * 4);
      // One division for each decimal place: magnitude 12345 at scale 2 gives 123.45. The result
      // is rounded to a double, so long decimals lose their last digits.
      for (int s = 0; s < scale; ++s) mag /= 10;
      out = static_cast<double>((b.u8Unchecked(0) & 0x80) ? -mag : mag);
      return true;
    }
    default: return false;
  }
}

// Keeps a reference to the database and plain pointers into it, so the DatabaseState must outlive
// the decoder.
ValueDecoder::ValueDecoder(const DatabaseState& database, std::string where)
    : database_(database),
      codec_(database.format().isJet4(), database.jet3Text.get()),
      where_(where),
      longValues_(*database.channel, where) {}

void ValueDecoder::setWhere(const std::string& where) {
  where_.assign(where);
  // The long-value reader holds its own copy of the location, so both are updated together;
  // otherwise its messages would name the previous place.
  longValues_.setWhere(where);
}

Status ValueDecoder::decodeText(const ColumnLayout& column, ByteView bytes, std::string& out) {
  if (column.info.type == ColumnType::Memo) {
    // A Memo field holds a reference to its text, so the content is read into scratch_ first. The
    // next long value overwrites that buffer, which is why the text is decoded at once.
    MDB_TRY(longValues_.read(bytes, scratch_));
    codec_.decodeText(ByteView(scratch_.data(), scratch_.size()), out);
    return Status::ok();
  }
  codec_.decodeText(bytes, out);
  return Status::ok();
}

Status ValueDecoder::decode(const ColumnLayout& column, const ColumnBytes& cb, Value& out) {
  // Nulls and yes/no values are known from the state alone, and their bytes are not looked at.
  switch (cb.state) {
    case ColumnBytes::State::Null: out = std::monostate{}; return Status::ok();
    case ColumnBytes::State::BooleanTrue: out = true; return Status::ok();
    case ColumnBytes::State::BooleanFalse: out = false; return Status::ok();
    case ColumnBytes::State::Present: break;
  }
  const ColumnInfo& c = column.info;
  ByteView bytes = cb.bytes;
  if (c.type == ColumnType::Memo || c.type == ColumnType::Ole) {
    MDB_TRY(longValues_.read(bytes, scratch_));
    // From here bytes views scratch_ and not the row. decodeBytes copies what it needs into out,
    // so the result does not depend on the buffer afterwards.
    bytes = ByteView(scratch_.data(), scratch_.size());
  }
  if (!decodeBytes(codec_, c.type, c.fixedLength, c.precision, c.scale, bytes, out))
    return database_.channel->corrupt(where_, wrongSize(c.name, bytes.size(), c.type));
  return Status::ok();
}

bool sameValue(const Value& a, const Value& b) {
  // Two nulls have the same index and compare equal, whereas a null against anything else is false
  // just below.
  if (a.index() == b.index()) {
    if (auto x = std::get_if<float>(&a)) return *x == std::get<float>(b);
    return a == b;
  }
  if (isNull(a) || isNull(b)) return false;
  double x, y;
  // Numbers of different types compare as doubles, so the integer 5 equals 5.0 and a Currency of
  // 50000. A float is widened exactly, so 0.1f and the double 0.1 differ.
  if (numberOf(a, x) && numberOf(b, y)) return x == y;
  if (auto d = std::get_if<DateTime>(&a); d && numberOf(b, y)) return d->days == y;
  if (auto d = std::get_if<DateTime>(&b); d && numberOf(a, x)) return d->days == x;
  int64_t i;
  // Any non-zero whole number matches true, so true equals both 1 and 2, which do not equal each
  // other. Do not use this as a key for grouping or sorting.
  if (auto p = std::get_if<bool>(&a); p && wholeNumberOf(b, i)) return (i != 0) == *p;
  if (auto p = std::get_if<bool>(&b); p && wholeNumberOf(a, i)) return (i != 0) == *p;
  return false;
}

// Meant for messages and not for reading back: text is quoted whole without escaping, binary data
// shows only its size, and numbers with fractions get six decimals. A new alternative in Value
// needs an overload here, or std::visit does not compile.
std::string describeValue(const Value& v) {
  struct Visitor {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(uint8_t x) const { return std::to_string(x); }
    std::string operator()(int16_t x) const { return std::to_string(x); }
    std::string operator()(int32_t x) const { return std::to_string(x); }
    std::string operator()(const Currency& x) const { return std::to_string(static_cast<double>(x.scaled) / 10000.0); }
    std::string operator()(float x) const { return std::to_string(x); }
    std::string operator()(double x) const { return std::to_string(x); }
    std::string operator()(const DateTime& x) const { return std::to_string(x.days); }
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    std::string operator()(const Bytes& b) const { return std::to_string(b.size()) + " bytes"; }
    std::string operator()(const Guid&) const { return "a GUID"; }
    std::string operator()(const Numeric&) const { return "a decimal"; }
  };
  return std::visit(Visitor{}, v);
}

}  // namespace mdb::internal
