// The host program's rules for numbers held in boxes and labels, and for the texts it shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mdb/status.h"
#include "mdb/value.h"

namespace data {

// The number a box or a label holds: the leading number of its text.
//   - blanks (space, tab) before the number are skipped: " 7" -> 7;
//   - then an optional sign: "-3" -> -3, "+4" -> 4 (a sign not followed by a digit or a point
//     gives 0);
//   - then digits, optionally a point and more digits: "05" -> 5, "1.5" -> 1.5, ".5" -> 0.5,
//     "1." -> 1; the point is always '.', whatever the machine's settings;
//   - reading stops at the first character that does not fit: "12abc" -> 12, "1 2" -> 1,
//     "1e3" -> 1 (no exponents, no hexadecimal, no blanks inside the number);
//   - an empty text, or one without a leading number ("abc", "-", "") gives 0.
// Only the ASCII digits count: the boxes accept nothing else.
double leadingNumber(std::string_view text);

// A number as the program writes it into a box or a label: plain decimal, no leading zeros, no
// blanks, no thousands separators; a whole number without a point ("5", "0", "-3"), others with
// '.' and no trailing zeros ("12.5", "33.333"), using the shortest text that reads back exactly.
std::string numberText(int64_t number);
std::string numberText(double number);

// Rounds to `decimals` places; an exact half goes to the even neighbour (as the host's Round).
double roundHalfEven(double value, int decimals);

// The recorded share shown beside the counters: recorded / total * 100, rounded to 3 decimals
// with an exact half to the even neighbour (computed exactly, not in binary floating point),
// written by numberText and followed by two spaces and a percent sign: "30  %", "33.333  %",
// "12.5  %", "0.062  %" (1 of 1600). With no employees at all (total 0) the text is "0  %".
std::string ratioText(int64_t recorded, int64_t total);

// A stored value in its text form, as the host reads fields "as text": a null gives the empty
// text; texts as stored; whole numbers of any numeric type without a point ("5", not "5.0");
// other numbers as numberText; booleans "-1" / "0"; currency as its decimal value; a date/time as
// the day count (a number); bytes and GUIDs as the empty text (the program never reads them).
std::string valueText(const mdb::Value& value);

// The full name: name1, a space, name2, a space, name3, a space, name4; nothing trimmed; a null
// part counts as empty and its spaces stay ("A", "B", null, "D" -> "A B  D").
std::string fullName(const mdb::Value& name1, const mdb::Value& name2, const mdb::Value& name3,
                     const mdb::Value& name4);

// The whole number a duration box holds, as the host converts a box's text into a 16-bit integer:
// blanks around the number allowed, digits only (an optional sign), within -32768..32767.
// An empty or non-numeric text, or one out of range, is an InvalidArgument error.
mdb::Result<int16_t> boxInteger(std::string_view text);

// A stored value as it may be shown or printed: bidi embeddings, overrides and isolates that the
// value opens and closes itself stay; an opener without its closer, and a closer without its
// opener (U+202A-U+202E, U+2066-U+2069), are left out, so that nothing the value holds can
// reorder the text around it. The file keeps what it holds: this is for display only.
std::string withoutStrayBidiControls(std::string_view stored);

// The UTF-8 of one code point (U+FFFD for a surrogate or a value past U+10FFFF).
std::string utf8Of(char32_t codePoint);

}  // namespace data
