/*
 * Decides whether a stored value meets a condition by comparing like with like where both sides
 * are texts, bytes or GUIDs, and by turning both sides into doubles otherwise. conditionHolds()
 * picks the route; numberInText() parses texts and numberOf() converts the other kinds. Either
 * converter returns nothing when there is no number, and that makes the comparison false, not an
 * error.
 */
#include "mdb/value_equality.h"

#include <charconv>

namespace mdb {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Checks the text by hand and rebuilds it for from_chars. For " -.5e1 " the blanks go, the sign is
// kept aside, ".5" becomes "0.5", the exponent makes it "0.5e1", and the result is -5.
std::optional<double> numberInText(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && isBlank(s[a])) ++a;
  while (b > a && isBlank(s[b - 1])) --b;
  s = s.substr(a, b - a);
  if (s.empty()) return std::nullopt;
  size_t i = 0;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') {
    negative = s[i] == '-';
    ++i;
  }
  // from_chars takes neither a sign nor a bare leading or trailing point, so the digits are
  // checked here and copied into the plain form it does take.
  std::string plain;
  bool anyDigit = false;
  while (i < s.size() && isDigit(s[i])) plain.push_back(s[i++]), anyDigit = true;
  if (i < s.size() && s[i] == '.') {
    ++i;
    std::string fraction;
    while (i < s.size() && isDigit(s[i])) fraction.push_back(s[i++]), anyDigit = true;
    if (!fraction.empty()) plain += "." + fraction;
  }
  // A digit on either side of the point is enough. This also guarantees that plain is not empty
  // when front() is called below.
  if (!anyDigit) return std::nullopt;
  if (plain.front() == '.') plain.insert(plain.begin(), '0');
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t e = i + 1;
    std::string exponent = "e";
    if (e < s.size() && (s[e] == '+' || s[e] == '-')) exponent.push_back(s[e++]);
    size_t expDigits = e;
    while (e < s.size() && isDigit(s[e])) exponent.push_back(s[e++]);
    // An exponent mark must be followed by a digit, so "1e" and "1e+" are refused whole and not
    // read as 1.
    if (e == expDigits) return std::nullopt;
    plain += exponent;
    i = e;
  }
  // Whatever the grammar did not consume makes the text no number: "12abc" stops at index 2 of 5.
  if (i != s.size()) return std::nullopt;
  double value = 0;
  auto r = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (r.ec != std::errc() || r.ptr != plain.data() + plain.size()) return std::nullopt;
  return negative ? -value : value;
}

std::optional<double> numberOf(const Value& v) {
  struct V {
    std::optional<double> operator()(std::monostate) const { return std::nullopt; }
    std::optional<double> operator()(bool b) const { return b ? -1.0 : 0.0; }
    std::optional<double> operator()(uint8_t x) const { return x; }
    std::optional<double> operator()(int16_t x) const { return x; }
    std::optional<double> operator()(int32_t x) const { return x; }
    std::optional<double> operator()(Currency c) const { return static_cast<double>(c.scaled) / 10000.0; }
    // Widening keeps the Single's exact value, so a Single 0.1 differs from a Double 0.1, while
    // 0.5 is the same in both.
    std::optional<double> operator()(float x) const { return x; }
    std::optional<double> operator()(double x) const { return x; }
    std::optional<double> operator()(DateTime d) const { return d.days; }
    std::optional<double> operator()(const std::string&) const { return std::nullopt; }
    std::optional<double> operator()(const Bytes&) const { return std::nullopt; }
    std::optional<double> operator()(const Guid&) const { return std::nullopt; }
    std::optional<double> operator()(const Numeric& n) const {
      // Digit by digit in long double: a 28-digit magnitude loses no more than a double must.
      long double m = 0;
      unsigned __int128 x = n.magnitude;
      long double place = 1;
      // Magnitude 1250 with scale 2 adds up as 0 + 50 + 200 + 1000, and two divisions by ten give
      // 12.5.
      while (x) {
        m += place * static_cast<long double>(static_cast<uint64_t>(x % 10));
        place *= 10;
        x /= 10;
      }
      for (int s = 0; s < n.scale; ++s) m /= 10;
      return static_cast<double>(n.negative ? -m : m);
    }
  };
  return std::visit(V{}, v);
}

bool conditionHolds(const Value& stored, const Value& condition) {
  if (isNull(stored) || isNull(condition)) return false;
  const auto* storedText = std::get_if<std::string>(&stored);
  const auto* conditionText = std::get_if<std::string>(&condition);
  // Two texts are settled here and never reach the numeric route: "05" and "5" differ, though each
  // equals the number 5. Equality is therefore not transitive across types.
  if (storedText && conditionText) return *storedText == *conditionText;
  if (const auto* b = std::get_if<Bytes>(&stored)) {
    const auto* other = std::get_if<Bytes>(&condition);
    return other && *b == *other;
  }
  if (const auto* g = std::get_if<Guid>(&stored)) {
    const auto* other = std::get_if<Guid>(&condition);
    return other && *g == *other;
  }
  // Bytes or a GUID can still arrive here as the condition; numberOf() gives nothing for them, so
  // the answer is false, just as with the sides swapped.
  std::optional<double> a = storedText ? numberInText(*storedText) : numberOf(stored);
  std::optional<double> b = conditionText ? numberInText(*conditionText) : numberOf(condition);
  return a && b && *a == *b;  // NaN fails ==, as it must
}

}  // namespace mdb
