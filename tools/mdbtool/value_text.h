// How mdbtool writes one value in its CSV and JSON Lines exports.
#pragma once

#include <string>

#include "mdb/value.h"

namespace mdbtool {

// The value as plain text: numbers in shortest round-trip form, Currency and Numeric as exact
// decimals, Date/Time as "YYYY-MM-DD HH:MM:SS", booleans true/false, bytes and GUIDs as hex.
// NULL gives an empty text.
std::string plainText(const mdb::Value& value);
// The value as a JSON token: null, true/false, a number, or a string.
std::string jsonToken(const mdb::Value& value);
// A JSON string literal (UTF-8 passes through; quotes, backslashes and controls are escaped).
std::string jsonString(const std::string& text);
// A CSV field: text is always quoted (so an empty text differs from NULL), quotes doubled.
std::string csvField(const mdb::Value& value);

}  // namespace mdbtool
