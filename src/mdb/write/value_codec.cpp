/*
 * Checks a value against its column's type and limits, turns it into stored bytes, and turns such
 * bytes back into a value. encodeValue first converts loosely through asInteger or asDouble, then
 * applies the column's own range, scale or length rule, so a whole double can go into an integer
 * column but 2.5 cannot. decodeValue mirrors those layouts case by case and hands text to
 * decodeLongValue, which also serves collected long content. Both directions need the same
 * ColumnLayout and TextRules, because the scale, code page and text format are not in the bytes.
 * Failures come back as a Status naming the column, often with describeValue's wording of the
 * value.
 */
#include "mdb/write/value_codec.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "mdb/write/text_encoding.h"

namespace mdb::write {

namespace {

// Also the answer for a null: no case in encodeValue accepts std::monostate, so callers must deal
// with nulls before encoding.
Status badType(const ColumnLayout& c, const char* expected) {
  return Status::error(ErrorCode::InvalidArgument, "column " + c.name + " takes " + expected);
}
// The text lands right after the word "value", so a caller may pass a number or a phrase such as
// "with more decimals than the column keeps".
Status outOfRange(const ColumnLayout& c, const std::string& value) {
  return Status::error(ErrorCode::InvalidArgument, "value " + value + " is out of range for column " + c.name);
}

// Any numeric alternative as a double / as an integer when it is whole.
bool asDouble(const Value& v, double& out) {
  if (auto p = std::get_if<uint8_t>(&v)) out = *p;
  else if (auto p = std::get_if<int16_t>(&v)) out = *p;
  else if (auto p = std::get_if<int32_t>(&v)) out = *p;
  else if (auto p = std::get_if<float>(&v)) out = *p;
  else if (auto p = std::get_if<double>(&v)) out = *p;
  else if (auto p = std::get_if<Currency>(&v)) out = static_cast<double>(p->scaled) / 10000.0;
  else return false;
  return true;
}
// Unlike asDouble this takes a bool, as 0 or 1, so true can be stored in a Long column but is
// refused by a Double one. Currency is accepted when whole: scaled 30000 gives 3, scaled 25000 is
// 2.5 and fails.
bool asInteger(const Value& v, int64_t& out) {
  if (auto p = std::get_if<uint8_t>(&v)) out = *p;
  else if (auto p = std::get_if<int16_t>(&v)) out = *p;
  else if (auto p = std::get_if<int32_t>(&v)) out = *p;
  else if (auto p = std::get_if<bool>(&v)) out = *p ? 1 : 0;
  else {
    double d;
    // Infinity equals its own floor, hence the separate finite test. The 9e18 bound stays below
    // 2^63 (about 9.22e18), which keeps the cast to int64_t defined.
    if (!asDouble(v, d) || !std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9e18) return false;
    out = static_cast<int64_t>(d);
  }
  return true;
}

// Copies the bytes in the machine's own order, so the result is little-endian only on a
// little-endian host. The memcpy reads in decodeValue rest on the same order.
template <typename T>
std::vector<uint8_t> le(T v) {
  std::vector<uint8_t> b(sizeof(T));
  std::memcpy(b.data(), &v, sizeof(T));
  return b;
}

// Exact up to n = 38; 10^39 no longer fits in 128 bits. Zero or a negative n gives 1.
unsigned __int128 pow10(int n) {
  unsigned __int128 r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

}  // namespace

Result<std::vector<uint8_t>> encodeValue(const ColumnLayout& c, const Value& v, const TextRules& rules) {
  // The layout keeps the type as a raw number, so a value outside the enum can arrive here and
  // ends at the Unsupported error below the switch.
  auto type = static_cast<ColumnType>(c.type);
  switch (type) {
    case ColumnType::Boolean: {
      int64_t i;
      // Any nonzero whole number counts as true; 0.5 is refused rather than rounded.
      if (!asInteger(v, i)) return badType(c, "yes/no");
      return std::vector<uint8_t>{static_cast<uint8_t>(i != 0)};
    }
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long: {
      int64_t i;
      if (!asInteger(v, i)) return badType(c, "a whole number");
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
      // An amount that is already Currency skips the double, which could not hold every scaled
      // value beyond 2^53 exactly.
      if (auto p = std::get_if<Currency>(&v)) return le(p->scaled);
      double d;
      if (!asDouble(v, d)) return badType(c, "a currency amount");
      // Four decimals are kept and further ones are rounded, not refused: 12.5 becomes 125000. The
      // range is tested after scaling because the multiplication itself can overflow to infinity.
      double scaled = std::round(d * 10000.0);
      if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18) return outOfRange(c, describeValue(v));
      return le(static_cast<int64_t>(scaled));
    }
    case ColumnType::Single: {
      double d;
      if (!asDouble(v, d)) return badType(c, "a number");
      // Tested before narrowing, since converting a double beyond float's range is undefined.
      // Precision may still be lost silently: 0.1 is stored as the nearest float.
      if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return outOfRange(c, describeValue(v));
      return le(static_cast<float>(d));
    }
    case ColumnType::Double: {
      double d;
      if (!asDouble(v, d)) return badType(c, "a number");
      if (!std::isfinite(d)) return outOfRange(c, describeValue(v));
      return le(d);
    }
    case ColumnType::DateTime: {
      double d;
      if (auto p = std::get_if<DateTime>(&v)) d = p->days;
      else if (!asDouble(v, d)) return badType(c, "a date");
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
        if (!asInteger(v, i)) return badType(c, "a decimal number");
        n.negative = i < 0;
        // Adding 1 before negating avoids overflow at the lowest int64_t: for -5, -(-4) is 4, plus
        // 1 gives 5.
        n.magnitude = static_cast<unsigned __int128>(i < 0 ? -(i + 1) + uint64_t{1} : uint64_t(i));
        n.scale = 0;
      }
      // Bring to the column's scale; refuse a loss of digits or more digits than the precision.
      unsigned __int128 mag = n.magnitude;
      // 2.5 held as 25 with scale 1 becomes 25000 in a column of scale 4. Going down, only zeros
      // may be dropped: 2500 at scale 3 becomes 250 at scale 2, while 2505 leaves a remainder of 5
      // and is refused.
      if (n.scale < c.scale) {
        mag *= pow10(c.scale - n.scale);
      } else if (n.scale > c.scale) {
        unsigned __int128 div = pow10(n.scale - c.scale);
        if (mag % div != 0) return outOfRange(c, "with more decimals than the column keeps");
        mag /= div;
      }
      // A column without a precision is held to 18 digits. With precision 5, 99999 passes and
      // 100000 does not; from 39 on the test is skipped because pow10 would overflow.
      uint8_t precision = c.precision ? c.precision : 18;
      if (precision < 39 && mag >= pow10(precision)) return outOfRange(c, "with more digits than the column keeps");
      std::vector<uint8_t> b(17, 0);
      // Zero is stored without the sign bit, so a negative zero and a plain one give the same
      // bytes.
      b[0] = (n.negative && mag != 0) ? 0x80 : 0x00;
      // Four 32-bit words follow the sign byte, the most significant first: a magnitude of 25000
      // leaves the first three words zero and puts 25000 at offset 13. decodeValue must read the
      // words in this order.
      for (int w = 0; w < 4; ++w) {
        uint32_t word = static_cast<uint32_t>(mag >> (32 * (3 - w)));
        put32(&b[1 + 4 * w], word);
      }
      return b;
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
      auto s = std::get_if<std::string>(&v);
      if (!s) return badType(c, "text");
      if (!rules.jet4) {
        auto bytes = encodeCodePage(*s, rules.codePage);
        if (!bytes) return Status::error(ErrorCode::InvalidArgument, "column " + c.name + ": " + bytes.status().message());
        // Here the column length is compared with encoded bytes, so the check has to follow the
        // code page conversion. Memo has no limit at this point.
        if (type == ColumnType::Text && bytes->size() > c.length)
          return Status::error(ErrorCode::InvalidArgument, "text for column " + c.name + " is longer than its " +
                                                               std::to_string(c.length) + " characters");
        return bytes;
      }
      bool valid = true;
      std::u16string u = utf8ToUtf16(*s, &valid);
      if (!valid) return Status::error(ErrorCode::InvalidArgument, "text for column " + c.name + " is not valid UTF-8");
      // In this format the length counts bytes, two per UTF-16 unit: a length of 100 allows 50
      // units, and a character outside the basic plane uses two of them. The limit applies to the
      // unencoded text, whatever size encodeJet4Text returns.
      if (type == ColumnType::Text && u.size() * 2 > c.length)
        return Status::error(ErrorCode::InvalidArgument, "text for column " + c.name + " is longer than its " +
                                                             std::to_string(c.length / 2) + " characters");
      return encodeJet4Text(u, c.extraFlags & 0x01);
    }
    case ColumnType::Binary:
    case ColumnType::Ole: {
      auto b = std::get_if<Bytes>(&v);
      if (!b) return badType(c, "binary data");
      // Only Binary is bound by the column length; Ole content of any size passes.
      if (type == ColumnType::Binary && b->size() > c.length)
        return Status::error(ErrorCode::InvalidArgument, "binary value for column " + c.name + " is longer than its " +
                                                             std::to_string(c.length) + " bytes");
      return *b;
    }
    default:
      break;
  }
  return Status::error(ErrorCode::Unsupported, "column " + c.name + " has type " + std::to_string(c.type) +
                                                   ", which the writer does not know");
}

Result<Value> decodeValue(const ColumnLayout& c, const std::vector<uint8_t>& b, const TextRules& rules) {
  // Sets a minimum only: bytes beyond the n a type needs are ignored, not reported as corrupt.
  auto need = [&](size_t n) -> Status {
    if (b.size() < n) return Status::error(ErrorCode::Corrupt, "column " + c.name + ": value too short");
    return Status::ok();
  };
  switch (static_cast<ColumnType>(c.type)) {
    // No length check here: an empty buffer reads as false.
    case ColumnType::Boolean: return Value(bool(!b.empty() && b[0]));
    case ColumnType::Byte: MDB_TRY(need(1)); return Value(b[0]);
    case ColumnType::Integer: MDB_TRY(need(2)); return Value(static_cast<int16_t>(get16(b.data())));
    case ColumnType::Long: MDB_TRY(need(4)); return Value(static_cast<int32_t>(get32(b.data())));
    case ColumnType::Currency: {
      MDB_TRY(need(8));
      int64_t v;
      std::memcpy(&v, b.data(), 8);
      return Value(Currency{v});
    }
    case ColumnType::Single: {
      MDB_TRY(need(4));
      float f;
      std::memcpy(&f, b.data(), 4);
      return Value(f);
    }
    case ColumnType::Double: {
      MDB_TRY(need(8));
      double d;
      std::memcpy(&d, b.data(), 8);
      return Value(d);
    }
    case ColumnType::DateTime: {
      MDB_TRY(need(8));
      double d;
      std::memcpy(&d, b.data(), 8);
      return Value(DateTime{d});
    }
    case ColumnType::Guid: {
      MDB_TRY(need(16));
      Guid g;
      std::copy(b.begin(), b.begin() + 16, g.bytes.begin());
      return Value(g);
    }
    case ColumnType::Numeric: {
      MDB_TRY(need(17));
      Numeric n;
      n.negative = b[0] & 0x80;
      // Each round shifts the earlier words up by 32 bits, undoing the split made in encodeValue.
      for (int w = 0; w < 4; ++w) n.magnitude = (n.magnitude << 32) | get32(&b[1 + 4 * w]);
      n.precision = c.precision;
      // The bytes hold just a sign and an integer; without the column's scale 25000 could not be
      // told to mean 2.5.
      n.scale = c.scale;
      return Value(n);
    }
    case ColumnType::Text:
    case ColumnType::Memo: return decodeLongValue(c, b, rules);
    case ColumnType::Binary:
    case ColumnType::Ole: return Value(Bytes(b));
    default:
      break;
  }
  return Status::error(ErrorCode::Unsupported, "column " + c.name + " has an unknown type");
}

Result<Value> decodeLongValue(const ColumnLayout& c, const std::vector<uint8_t>& content, const TextRules& rules) {
  // Every type other than Ole is read as text from here on, so Binary must not be passed in;
  // decodeValue returns its bytes directly.
  if (c.type == static_cast<uint8_t>(ColumnType::Ole)) return Value(Bytes(content));
  if (rules.jet4) return Value(utf16ToUtf8(decodeJet4Text(content.data(), content.size())));
  auto s = decodeCodePage(content.data(), content.size(), rules.codePage);
  if (!s) return s.status();
  return Value(*s);
}

// Two nulls are equal, as they share an alternative, while a null never equals a value. A Numeric
// matches only another Numeric, since asDouble and asInteger do not convert it.
bool sameValue(const Value& a, const Value& b) {
  if (a.index() == b.index()) {
    if (auto x = std::get_if<float>(&a)) return *x == std::get<float>(b);
    return a == b;
  }
  if (isNull(a) || isNull(b)) return false;
  double x, y;
  // Compared exactly, without tolerance: int32_t 3 equals Currency 3.0000, but float 0.1 differs
  // from double 0.1 because widening keeps the float's rounding error.
  if (asDouble(a, x) && asDouble(b, y)) return x == y;
  if (auto d = std::get_if<DateTime>(&a); d && asDouble(b, y)) return d->days == y;
  if (auto d = std::get_if<DateTime>(&b); d && asDouble(a, x)) return d->days == x;
  int64_t i;
  // Reached because asDouble rejects bool. Any nonzero whole number equals true, as when encoding
  // a Boolean column, so 5 matches true.
  if (auto p = std::get_if<bool>(&a); p && asInteger(b, i)) return (i != 0) == *p;
  if (auto p = std::get_if<bool>(&b); p && asInteger(a, i)) return (i != 0) == *p;
  return false;
}

// For display only, not for reading back: std::to_string prints six decimals, so 0.00000001 shows
// as 0.000000, and binary data shows just its size.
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

}  // namespace mdb::write
