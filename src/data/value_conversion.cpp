#include "data/value_conversion.h"

#include <charconv>
#include <cmath>

#include "data/text_rules.h"

namespace data {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

mdb::Status refused(const std::string& fieldName, const std::string& why) {
  return mdb::Status::error(mdb::ErrorCode::InvalidArgument, mdb::ErrorKind::Explained,
                            "الحقل " + fieldName + " لا يقبل القيمة: " + why);
}

}  // namespace

bool isTextType(mdb::ColumnType type) {
  return type == mdb::ColumnType::Text || type == mdb::ColumnType::Memo;
}

std::optional<double> numberInText(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  std::string_view number = text.substr(begin, end - begin);
  bool negative = false;
  if (!number.empty() && (number.front() == '-' || number.front() == '+')) {
    negative = number.front() == '-';
    number.remove_prefix(1);
  }
  if (number.empty()) return std::nullopt;
  bool digitSeen = false, pointSeen = false;
  for (char c : number) {
    if (c >= '0' && c <= '9') {
      digitSeen = true;
    } else if (c == '.' && !pointSeen) {
      pointSeen = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digitSeen) return std::nullopt;
  std::string copy(number);
  if (copy.front() == '.') copy.insert(copy.begin(), '0');
  if (copy.back() == '.') copy.pop_back();
  double value = 0;
  auto [ptr, ec] = std::from_chars(copy.data(), copy.data() + copy.size(), value);
  if (ec != std::errc() || ptr != copy.data() + copy.size()) return std::nullopt;
  return negative ? -value : value;
}

std::optional<double> numericValue(const mdb::Value& value) {
  struct Visitor {
    std::optional<double> operator()(std::monostate) const { return std::nullopt; }
    std::optional<double> operator()(bool b) const { return b ? -1.0 : 0.0; }
    std::optional<double> operator()(uint8_t n) const { return n; }
    std::optional<double> operator()(int16_t n) const { return n; }
    std::optional<double> operator()(int32_t n) const { return n; }
    std::optional<double> operator()(mdb::Currency c) const { return static_cast<double>(c.scaled) / 10000.0; }
    std::optional<double> operator()(float f) const { return f; }
    std::optional<double> operator()(double d) const { return d; }
    std::optional<double> operator()(mdb::DateTime d) const { return d.days; }
    std::optional<double> operator()(const std::string&) const { return std::nullopt; }
    std::optional<double> operator()(const mdb::Bytes&) const { return std::nullopt; }
    std::optional<double> operator()(const mdb::Guid&) const { return std::nullopt; }
    std::optional<double> operator()(const mdb::Numeric& n) const {
      double v = static_cast<double>(n.magnitude) / std::pow(10.0, n.scale);
      return n.negative ? -v : v;
    }
  };
  return std::visit(Visitor{}, value);
}

mdb::Result<mdb::Value> convertForField(const mdb::Value& value, mdb::ColumnType type,
                                        const std::string& fieldName) {
  using mdb::ColumnType;
  if (mdb::isNull(value)) return mdb::Value{};

  if (isTextType(type)) {
    if (const auto* text = std::get_if<std::string>(&value)) return mdb::Value{*text};
    if (std::holds_alternative<mdb::Bytes>(value) || std::holds_alternative<mdb::Guid>(value))
      return refused(fieldName, "بيانات ثنائية في حقل نصي");
    return mdb::Value{valueText(value)};
  }

  std::optional<double> number;
  if (const auto* text = std::get_if<std::string>(&value)) {
    number = numberInText(*text);
    if (!number) return refused(fieldName, "النص \"" + *text + "\" ليس عددًا");
  } else {
    number = numericValue(value);
    if (!number) return refused(fieldName, "ليست عددًا");
  }
  double n = *number;
  if (!std::isfinite(n)) return refused(fieldName, "عدد غير محدود");

  auto whole = [&](double lo, double hi) -> std::optional<double> {
    double rounded = std::nearbyint(n);  // half to even, as the host's integer conversion
    if (rounded < lo || rounded > hi) return std::nullopt;
    return rounded;
  };
  switch (type) {
    case ColumnType::Byte:
      if (auto w = whole(0, 255)) return mdb::Value{static_cast<uint8_t>(*w)};
      return refused(fieldName, "خارج مدى البايت");
    case ColumnType::Integer:
      if (auto w = whole(-32768, 32767)) return mdb::Value{static_cast<int16_t>(*w)};
      return refused(fieldName, "خارج مدى العدد الصحيح");
    case ColumnType::Long:
      if (auto w = whole(-2147483648.0, 2147483647.0)) return mdb::Value{static_cast<int32_t>(*w)};
      return refused(fieldName, "خارج مدى العدد الصحيح الطويل");
    case ColumnType::Single:
      return mdb::Value{static_cast<float>(n)};
    case ColumnType::Double:
      return mdb::Value{n};
    case ColumnType::Currency:
      if (std::fabs(n) > 9.2e14) return refused(fieldName, "خارج مدى العملة");
      return mdb::Value{mdb::Currency{static_cast<int64_t>(std::nearbyint(n * 10000.0))}};
    case ColumnType::DateTime:
      return mdb::Value{mdb::DateTime{n}};
    case ColumnType::Boolean:
      return mdb::Value{n != 0};
    default:
      return refused(fieldName, "نوع الحقل لا يُكتب");
  }
}

bool conditionMatches(const mdb::Value& stored, mdb::ColumnType type, const mdb::Value& condition) {
  if (mdb::isNull(stored) || mdb::isNull(condition)) return false;
  const auto* storedText = std::get_if<std::string>(&stored);
  const auto* conditionText = std::get_if<std::string>(&condition);
  if (isTextType(type) || storedText != nullptr) {
    if (storedText == nullptr) return false;
    if (conditionText != nullptr) return *storedText == *conditionText;
    auto a = numberInText(*storedText);
    auto b = numericValue(condition);
    return a && b && *a == *b;
  }
  auto a = numericValue(stored);
  auto b = conditionText != nullptr ? numberInText(*conditionText) : numericValue(condition);
  return a && b && *a == *b;
}

}  // namespace data
