/*
 * Turns stored values into text that does not depend on the locale. Dates go through toCivil(),
 * which splits the day count into date and time and leaves the calendar arithmetic to
 * civilFromDays(). Currency and Numeric are formatted with integer arithmetic alone, so no decimal
 * digit is lost to rounding, while floating-point values use the shortest form that reads back the
 * same.
 */
#include "mdb/value_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <span>

#include "mdb/internal/text_codec.h"

namespace mdb {

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian), after the well-known
// era-based algorithm; exact for any int64 day count we can meet.
void civilFromDays(int64_t z, int& y, int& m, int& d) {
  // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last, so month
  // lengths follow one formula. Day 0 of 1970 becomes 719468: era 4, day 135080 of the era, year
  // 369, day 306 of that year, month index 10, hence 1970-01-01.
  z += 719468;
  // An era is 400 years, or 146097 days. Division truncates toward zero, so negative days are
  // shifted first to round down: -1 falls in era -1, not 0.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so they belong to the next civil year.
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

constexpr int64_t kJetEpochFromUnixEpoch = -25569;  // 1899-12-30 is 25569 days before 1970-01-01

}  // namespace

CivilDateTime toCivil(DateTime value) {
  CivilDateTime c;
  double v = value.days;
  // NaN, infinities and huge values return the default, 1899-12-30 00:00:00. The limit also keeps
  // the conversions to integers below in range.
  if (!std::isfinite(v) || std::fabs(v) > 1e8) return c;  // far outside any calendar Access shows
  // Whole days carry the sign; the time of day is the fraction's magnitude, also before 1899-12-30.
  double whole = std::trunc(v);
  double fraction = std::fabs(v - whole);
  // For -1.25 the whole part is -1 and the fraction 0.25, or 21600 seconds: 1899-12-29 06:00:00.
  int64_t seconds = std::llround(fraction * 86400.0);
  int64_t days = static_cast<int64_t>(whole);
  // Rounding can reach a full day: a fraction of 0.999999 gives 86400 seconds, which becomes
  // midnight of the next day and not hour 24.
  if (seconds >= 86400) {
    seconds -= 86400;
    days += 1;
  }
  civilFromDays(days + kJetEpochFromUnixEpoch, c.year, c.month, c.day);
  c.hour = static_cast<int>(seconds / 3600);
  c.minute = static_cast<int>(seconds / 60 % 60);
  c.second = static_cast<int>(seconds % 60);
  return c;
}

std::string formatDateTime(DateTime value) {
  CivilDateTime c = toCivil(value);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
  return buf;
}

std::string formatCurrency(Currency value) {
  bool negative = value.scaled < 0;
  // Work in unsigned so the most negative value has a magnitude.
  uint64_t mag = negative ? uint64_t(0) - static_cast<uint64_t>(value.scaled) : static_cast<uint64_t>(value.scaled);
  char buf[40];
  // The remainder is padded to four digits, so -5 stored gives "-0.0005". The sign is written
  // apart because the whole part may be 0.
  std::snprintf(buf, sizeof buf, "%s%llu.%04llu", negative ? "-" : "", static_cast<unsigned long long>(mag / 10000),
                static_cast<unsigned long long>(mag % 10000));
  return buf;
}

std::string formatNumeric(const Numeric& value) {
  unsigned __int128 mag = value.magnitude;
  std::string digits;
  // Runs at least once, so a zero magnitude still yields "0".
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(mag % 10)));
    mag /= 10;
  } while (mag != 0);
  size_t scale = value.scale;
  if (scale > 0) {
    // Pads until one digit stands before the point: magnitude 5 with scale 2 becomes "005", then
    // "0.05".
    if (digits.size() <= scale) digits.insert(0, scale - digits.size() + 1, '0');
    digits.insert(digits.size() - scale, ".");
  }
  // Added last so the sign is not counted as a digit above; a negative zero is shown without it.
  if (value.negative && value.magnitude != 0) digits.insert(0, "-");
  return digits;
}

std::string formatDouble(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  // to_chars writes no terminating zero, so the end comes from r.ptr.
  return std::string(buf, r.ptr);
}

std::string formatFloat(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  // The float overload gives "0.1" for a Single 0.1; widened to double first, it would show the
  // extra digits of 0.10000000149011612.
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string formatGuid(const Guid& g) {
  const auto& b = g.bytes;
  // The first three groups are stored little-endian; the last eight bytes as written.
  char buf[48];
  std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3], b[2],
                b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return buf;
}

std::string formatHex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High half first, so 0x0A gives "0A" and each byte takes two characters.
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

std::string utf8FromUtf16(std::u16string_view text) {
  std::string out;
  internal::appendUtf16AsUtf8(std::span<const char16_t>(text.data(), text.size()), out);
  return out;
}

}  // namespace mdb
