/*
 * Converts a value to the type of the field it is written into, or refuses it with an error that
 * names the field. Nulls and text fields are settled first; for other types the value is reduced
 * to one finite double, and the switch then rounds, range-checks and casts it. The conversion
 * keeps no state and returns a new value, so a refusal leaves nothing half changed.
 */
#include "data/value_conversion.h"

#include <charconv>
#include <cmath>

#include "data/text_rules.h"

namespace data {
namespace {

mdb::Status refused(const std::string& fieldName, const std::string& why) {
  return mdb::Status::error(mdb::ErrorCode::InvalidArgument, mdb::ErrorKind::Explained,
                            "الحقل " + fieldName + " لا يقبل القيمة: " + why);
}

}  // namespace

bool isTextType(mdb::ColumnType type) { return type == mdb::ColumnType::Text || type == mdb::ColumnType::Memo; }

mdb::Result<mdb::Value> convertForField(const mdb::Value& value, mdb::ColumnType type, const std::string& fieldName) {
  using mdb::ColumnType;
  // Comes before any look at the type, so a null passes even for field types that refuse every
  // other value.
  if (mdb::isNull(value)) return mdb::Value{};

  if (isTextType(type)) {
    if (const auto* text = std::get_if<std::string>(&value)) return mdb::Value{*text};
    // valueText gives the empty text for these two, so without this test binary data would be
    // stored as an empty string.
    if (std::holds_alternative<mdb::Bytes>(value) || std::holds_alternative<mdb::Guid>(value))
      return refused(fieldName, "بيانات ثنائية في حقل نصي");
    return mdb::Value{valueText(value)};
  }

  std::optional<double> number;
  if (const auto* text = std::get_if<std::string>(&value)) {
    // A text that is no number is refused here, not read as 0 as leadingNumber would do.
    number = numberInText(*text);
    if (!number) return refused(fieldName, "النص \"" + *text + "\" ليس عددًا");
  } else {
    number = numericValue(value);
    if (!number) return refused(fieldName, "ليست عددًا");
  }
  double n = *number;
  // Must precede the switch: casting a NaN or an infinity to an integer type is undefined.
  if (!std::isfinite(n)) return refused(fieldName, "عدد غير محدود");

  // Rounds before testing the range, so for a Byte 255.4 is stored as 255, while 255.5 becomes 256
  // and is refused. 2.5 gives 2 and 3.5 gives 4.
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
    case ColumnType::Single: return mdb::Value{static_cast<float>(n)};
    case ColumnType::Double: return mdb::Value{n};
    case ColumnType::Currency:
      // Scaled by 10000 this limit is 9.2e18, just under the 64-bit maximum of about 9.22e18, so
      // the cast below cannot overflow.
      if (std::fabs(n) > 9.2e14) return refused(fieldName, "خارج مدى العملة");
      return mdb::Value{mdb::Currency{static_cast<int64_t>(std::nearbyint(n * 10000.0))}};
    case ColumnType::DateTime: return mdb::Value{mdb::DateTime{n}};
    case ColumnType::Boolean: return mdb::Value{n != 0};
    default: return refused(fieldName, "نوع الحقل لا يُكتب");
  }
}

}  // namespace data
