/*
 * Turns one stored value into the text of an export. plainText picks a format by the type the
 * value holds, and the JSON and CSV functions build on it, adding the quoting and the NULL form
 * that their formats need. jsonString also serves for column names.
 */
#include "value_text.h"

#include <cmath>
#include <cstdio>

#include "mdb/value_format.h"

namespace mdbtool {

namespace {

std::string guidHex(const mdb::Guid& g) {
  std::string braced = mdb::formatGuid(g);
  return braced;
}

}  // namespace

std::string plainText(const mdb::Value& value) {
  struct V {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    // to_string takes the byte as a number, so 65 prints as 65 and not as the letter A.
    std::string operator()(uint8_t x) const { return std::to_string(x); }
    std::string operator()(int16_t x) const { return std::to_string(x); }
    std::string operator()(int32_t x) const { return std::to_string(x); }
    std::string operator()(mdb::Currency c) const { return mdb::formatCurrency(c); }
    std::string operator()(float x) const { return mdb::formatFloat(x); }
    std::string operator()(double x) const { return mdb::formatDouble(x); }
    std::string operator()(mdb::DateTime d) const { return mdb::formatDateTime(d); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const mdb::Bytes& b) const { return mdb::formatHex(b); }
    std::string operator()(const mdb::Guid& g) const { return guidHex(g); }
    std::string operator()(const mdb::Numeric& n) const { return mdb::formatNumeric(n); }
  };
  return std::visit(V{}, value);
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  // The bytes must be unsigned: in a signed char the UTF-8 bytes from 0x80 up are negative, and
  // the test against 0x20 would escape them as controls.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += "\"";
  return out;
}

std::string jsonToken(const mdb::Value& value) {
  if (mdb::isNull(value)) return "null";
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  if (std::holds_alternative<uint8_t>(value) || std::holds_alternative<int16_t>(value) ||
      std::holds_alternative<int32_t>(value))
    return plainText(value);
  // JSON has no number for infinity or NaN, so those are written as strings and the line stays
  // valid JSON.
  if (const auto* d = std::get_if<double>(&value))
    return std::isfinite(*d) ? plainText(value) : jsonString(plainText(value));
  if (const auto* f = std::get_if<float>(&value))
    return std::isfinite(*f) ? plainText(value) : jsonString(plainText(value));
  // Currency, Numeric, dates, text, bytes and GUIDs are strings: exact decimals stay exact.
  return jsonString(plainText(value));
}

std::string csvField(const mdb::Value& value) {
  if (mdb::isNull(value)) return "";
  if (const auto* s = std::get_if<std::string>(&value)) {
    std::string out = "\"";
    for (char c : *s) {
      // The text 5" pipe becomes "5"" pipe".
      if (c == '"') out.push_back('"');
      out.push_back(c);
    }
    out += "\"";
    return out;
  }
  return plainText(value);
}

}  // namespace mdbtool
