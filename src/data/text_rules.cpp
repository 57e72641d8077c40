/*
 * Turns stored values into display text and reads numbers back out of box text. Currency, Numeric
 * and the recorded share go through scaledText, which works on whole numbers scaled by a power of
 * ten, so no binary rounding enters their digits. Floating-point values go through std::to_chars
 * in fixed form instead. Reading has a lenient path, leadingNumber, which takes what it can and
 * falls back to 0, and a strict one, boxInteger, which returns an error. The functions share no
 * state, so they can be called in any order.
 */
#include "data/text_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

#include <unicode/utf.h>
#include <unicode/utf8.h>

namespace data {
namespace {

// A plain range test rather than std::isdigit, whose behaviour is undefined for the negative char
// values that UTF-8 bytes can have.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Decimal text of a 128-bit magnitude scaled by 10^scale, without trailing zeros.
std::string scaledText(bool negative, unsigned __int128 magnitude, int scale) {
  // For example, magnitude 625 at scale 4 gives "625", is padded to "00625", then splits into "0"
  // and "0625" and comes out as "0.0625".
  std::string digits;
  // The body runs at least once, so a magnitude of 0 still yields the digit "0".
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  while (static_cast<int>(digits.size()) <= scale) digits.insert(digits.begin(), '0');
  // The padding above leaves at least scale + 1 digits, so the whole part has at least one digit
  // and the subtraction cannot wrap.
  std::string whole = digits.substr(0, digits.size() - static_cast<size_t>(scale));
  std::string fraction = digits.substr(digits.size() - static_cast<size_t>(scale));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string text = fraction.empty() ? whole : whole + "." + fraction;
  // The sign goes on last, and a zero never gets one, so "-0" cannot appear.
  if (negative && text != "0") text.insert(text.begin(), '-');
  return text;
}

}  // namespace

// Marks out the span of digits and point first, then hands just that span to std::from_chars, so
// an exponent or any other trailing text never reaches the parser.
double leadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // The span starts after the sign, which is applied at the end: std::from_chars does not accept a
  // leading plus.
  size_t start = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  size_t wholeEnd = i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
  }
  // A lone point or sign holds no number.
  if (wholeEnd == start && i <= wholeEnd + 1) return 0;
  std::string number(text.substr(start, i - start));
  if (number.front() == '.') number.insert(number.begin(), '0');
  if (number.back() == '.') number.pop_back();
  // Stays 0 if std::from_chars reports the number as out of range, because it then leaves the
  // value untouched.
  double value = 0;
  std::from_chars(number.data(), number.data() + number.size(), value);
  return negative ? -value : value;
}

std::string numberText(int64_t number) { return std::to_string(number); }

std::string numberText(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number < 0 ? "-Infinity" : "Infinity";
  if (number == 0) return "0";  // also -0
  // Fixed notation can be long: the largest doubles take 309 digits and the smallest well over 300
  // places after the point, so a short buffer would not do.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

// With 2 decimals, 0.125 becomes 12.5, then 12, then 0.12. The result depends on the thread's
// floating-point rounding mode being left at its default.
double roundHalfEven(double value, int decimals) {
  double scale = std::pow(10.0, decimals);
  return std::nearbyint(value * scale) / scale;  // the default rounding mode: half to even
}

// The share is not capped: 3 of 2 gives "150  %". A total of 0 or less returns early, which also
// keeps the division below from dividing by zero.
std::string ratioText(int64_t recorded, int64_t total) {
  if (total <= 0) return "0  %";
  // Thousandths of a percent, exactly: recorded * 100 * 1000 / total, an exact half to even.
  __int128 numerator = static_cast<__int128>(recorded) * 100000;
  // For 2 of 3 this is 66666 with remainder 2; twice 2 exceeds 3, so it becomes 66667 and prints
  // as 66.667. For 1 of 1600 it is 62 with remainder 800, an exact half, and 62 is even, so it
  // stays.
  __int128 quotient = numerator / total;
  __int128 remainder = numerator % total;
  // C++ division truncates toward zero, so a negative numerator leaves a negative remainder. This
  // turns the pair into a floor division, which the half test below relies on.
  if (remainder < 0) {  // keep the remainder positive for a negative share (never in practice)
    remainder += total;
    quotient -= 1;
  }
  if (2 * remainder > total || (2 * remainder == total && quotient % 2 != 0)) quotient += 1;
  bool negative = quotient < 0;
  unsigned __int128 magnitude = static_cast<unsigned __int128>(negative ? -quotient : quotient);
  return scaledText(negative, magnitude, 3) + "  %";
}

std::string valueText(const mdb::Value& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(bool b) const { return b ? "-1" : "0"; }
    std::string operator()(uint8_t n) const { return std::to_string(n); }
    std::string operator()(int16_t n) const { return std::to_string(n); }
    std::string operator()(int32_t n) const { return std::to_string(n); }
    // The scaled integer counts ten-thousandths, so 12500 gives "1.25".
    std::string operator()(mdb::Currency c) const {
      bool negative = c.scaled < 0;
      // Widened before it is negated, because the lowest 64-bit value has no positive counterpart
      // in 64 bits.
      unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-static_cast<__int128>(c.scaled))
                                             : static_cast<unsigned __int128>(c.scaled);
      return scaledText(negative, magnitude, 4);
    }
    std::string operator()(float f) const {
      if (f == 0 || !std::isfinite(f)) return numberText(static_cast<double>(f));
      char buffer[100];
      // Formatted as a float, not widened first: 0.1f gives "0.1", while the same value as a
      // double would give "0.10000000149011612".
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, f, std::chars_format::fixed);
      return ec == std::errc() ? std::string(buffer, end) : "0";
    }
    std::string operator()(double d) const { return numberText(d); }
    std::string operator()(mdb::DateTime d) const { return numberText(d.days); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const mdb::Bytes&) const { return ""; }
    std::string operator()(const mdb::Guid&) const { return ""; }
    std::string operator()(const mdb::Numeric& n) const { return scaledText(n.negative, n.magnitude, n.scale); }
  };
  return std::visit(Visitor{}, value);
}

std::string fullName(const mdb::Value& name1, const mdb::Value& name2, const mdb::Value& name3,
                     const mdb::Value& name4) {
  return valueText(name1) + " " + valueText(name2) + " " + valueText(name3) + " " + valueText(name4);
}

// The whole text must be the number, unlike in leadingNumber: "12abc", "1.5" and "- 5" are all
// refused.
mdb::Result<int16_t> boxInteger(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  std::string_view number = text.substr(begin, end - begin);
  bool negative = false;
  if (!number.empty() && (number.front() == '-' || number.front() == '+')) {
    negative = number.front() == '-';
    number.remove_prefix(1);
  }
  // The limit of ten digits keeps std::stoll from throwing for a value out of range.
  bool digitsOnly = !number.empty() && number.size() <= 10;
  for (char c : number) digitsOnly = digitsOnly && isDigit(c);
  if (digitsOnly) {
    long long value = std::stoll(std::string(number));
    // The sign is applied in the wide type before the range test, so "-32768" is accepted although
    // 32768 alone would not fit.
    if (negative) value = -value;
    if (value >= -32768 && value <= 32767) return static_cast<int16_t>(value);
  }
  return mdb::Status::error(mdb::ErrorCode::InvalidArgument, mdb::ErrorKind::Explained,
                            "النص \"" + std::string(text) + "\" ليس عددًا صحيحًا مقبولًا.");
}

// Works in two passes: the first records every control and marks those that pair up, the second
// copies the text without the unmarked ones.
std::string withoutStrayBidiControls(std::string_view stored) {
  auto isEmbedding = [](UChar32 c) { return c >= 0x202A && c <= 0x202E && c != 0x202C; };
  auto isIsolate = [](UChar32 c) { return c >= 0x2066 && c <= 0x2068; };
  // Find each control's partner as the bidi algorithm pairs them: a pop-directional-formatting
  // closes the innermost embedding unless an isolate is nearer; a pop-directional-isolate closes
  // the innermost isolate and ends every embedding opened inside it.
  struct Control {
    size_t start, end;
    UChar32 c;
    bool paired = false;
  };
  std::vector<Control> controls;
  // A stack of openers still waiting for a closer. Whatever remains on it at the end of the text
  // stays unpaired and is dropped.
  std::vector<size_t> open;  // indexes into controls
  for (size_t i = 0; i < stored.size();) {
    const size_t start = i;
    UChar32 c;
    // Moves i past one code point. Ill-formed bytes give a negative c, which matches no control,
    // so they are copied through unchanged.
    U8_NEXT(stored.data(), i, stored.size(), c);
    const bool closesEmbedding = c == 0x202C, closesIsolate = c == 0x2069;
    if (!isEmbedding(c) && !isIsolate(c) && !closesEmbedding && !closesIsolate) continue;
    controls.push_back({start, i, c});
    const size_t me = controls.size() - 1;
    if (isEmbedding(c) || isIsolate(c)) {
      open.push_back(me);
    } else if (closesEmbedding) {
      // With an isolate on top of the stack, the closer reaches no embedding outside it and stays
      // unpaired.
      if (!open.empty() && isEmbedding(controls[open.back()].c)) {
        controls[open.back()].paired = controls[me].paired = true;
        open.pop_back();
      }
    } else {
      auto isolate = std::find_if(open.rbegin(), open.rend(), [&](size_t k) { return isIsolate(controls[k].c); });
      if (isolate != open.rend()) {
        controls[*isolate].paired = controls[me].paired = true;
        // A reverse iterator's base is one past its element, so std::prev points at the isolate
        // itself. Embeddings above it are discarded unpaired: in U+2066, U+202B, U+2069 the outer
        // two stay and U+202B is dropped.
        open.erase(std::prev(isolate.base()), open.end());
      }
    }
  }
  std::string out;
  out.reserve(stored.size());
  // Start of the text not yet copied. It moves only past dropped controls, so paired ones are
  // copied along with the text around them.
  size_t from = 0;
  for (const Control& k : controls) {
    if (k.paired) continue;
    out.append(stored.substr(from, k.start - from));
    from = k.end;
  }
  out.append(stored.substr(from));
  return out;
}

std::string utf8Of(char32_t cp) {
  // Must come before the append, since the unsafe macro does not check the code point it encodes.
  if (U_IS_SURROGATE(cp) || cp > 0x10FFFF) cp = 0xFFFD;
  char bytes[U8_MAX_LENGTH];
  int32_t length = 0;
  U8_APPEND_UNSAFE(bytes, length, cp);
  return std::string(bytes, static_cast<size_t>(length));
}

}  // namespace data
