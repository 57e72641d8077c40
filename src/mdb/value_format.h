// Text forms of stored values, for tools, exports and messages.
#pragma once

#include <string>
#include <string_view>

#include "mdb/value.h"

namespace mdb {

// "YYYY-MM-DD HH:MM:SS"; dates before 1899-12-30 follow Jet's rule (whole days negative, the time
// of day a positive fraction). Rounded to whole seconds, as Access keeps them.
std::string formatDateTime(DateTime value);
// Civil date and time of a stored Date/Time value. A value that is not finite, or whose day falls
// outside the years -32767 to 32767 (std::chrono's calendar; Access shows only 100 to 9999),
// gives the default 1899-12-30 00:00:00.
struct CivilDateTime {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};
CivilDateTime toCivil(DateTime value);
// Exact decimal text: Currency with four decimals, Numeric with its column's scale.
std::string formatCurrency(Currency value);
std::string formatNumeric(const Numeric& value);
// Shortest text that reads back as the same double ("1.5", "0.1", "3").
std::string formatDouble(double value);
std::string formatFloat(float value);
// "{01234567-89AB-CDEF-0123-456789ABCDEF}" as Access shows a GUID.
std::string formatGuid(const Guid& value);
// Upper-case hex of raw bytes.
std::string formatHex(const Bytes& bytes);
// UTF-8 of UTF-16 text (a lone surrogate becomes U+FFFD), for tools that take text in UTF-16
// escapes.
std::string utf8FromUtf16(std::u16string_view text);

}  // namespace mdb
