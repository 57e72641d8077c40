#include "mdb/value_format.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "mdb/keys/utf16_text.h"

namespace mdb {

namespace {

constexpr int64_t kJetEpochFromUnixEpoch = -25569;  // 1899-12-30 is 25569 days before 1970-01-01

// The Jet day counts of the first and the last day std::chrono::year can hold (-32767-01-01 and
// 32767-12-31). Access shows only the years 100 to 9999, so a day count past them is as
// meaningless as one far outside any calendar and gets the same answer.
constexpr int64_t jetDayOf(std::chrono::year_month_day date) {
  return std::chrono::sys_days{date}.time_since_epoch().count() - kJetEpochFromUnixEpoch;
}
constexpr int64_t kFirstDay = jetDayOf(std::chrono::year::min() / std::chrono::January / 1);
constexpr int64_t kLastDay = jetDayOf(std::chrono::year::max() / std::chrono::December / 31);

}  // namespace

CivilDateTime toCivil(DateTime value) {
  CivilDateTime c;
  double v = value.days;
  // Whole days carry the sign; the time of day is the fraction's magnitude, also before 1899-12-30.
  double whole = std::trunc(v);
  if (!std::isfinite(v) || whole < static_cast<double>(kFirstDay) || whole > static_cast<double>(kLastDay))
    return c;  // far outside any calendar Access shows
  double fraction = std::fabs(v - whole);
  int64_t seconds = std::llround(fraction * 86400.0);
  int64_t days = static_cast<int64_t>(whole);
  if (seconds >= 86400) {
    seconds -= 86400;
    days += 1;
  }
  if (days > kLastDay) return c;  // rounded past the last day chrono can name
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days + kJetEpochFromUnixEpoch}}};
  c.year = static_cast<int>(date.year());
  c.month = static_cast<int>(static_cast<unsigned>(date.month()));
  c.day = static_cast<int>(static_cast<unsigned>(date.day()));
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

std::string utf8FromUtf16(std::u16string_view text) { return keys::utf16ToUtf8(text, keys::LoneSurrogate::Replace); }

}  // namespace mdb
