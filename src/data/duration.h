// The duration of a lateness (field almodah of em_takhir): how it is written and read back.
//
// The host wrote a time value of h hours and m minutes followed by the date 1 January 1900, as
// text after the user's regional settings, and read back the hour of the day and the minute. We
// write by the field's declared type:
//   - Date/Time: the date 1900-01-01 plus the time of day, i.e. day number 2 + minutes / 1440
//     (day 0 is 1899-12-30);
//   - Text or Memo: "hh:mm:ss ص" or "hh:mm:ss م" (12-hour clock, two digits each, the Arabic
//     morning/evening marker after a blank) followed with no separator by "01/01/1900", e.g.
//     "01:30:00 ص01/01/1900", "12:00:00 ص01/01/1900" for no time, "01:05:00 م01/01/1900" for
//     13 h 5 min. This is the form a Windows machine with Arabic settings writes, minus the Hijri
//     rendering of the date, which no reader needs;
//   - Double or Single: the same day number as for Date/Time;
//   - any other type cannot hold a time of day and is refused.
// The reader takes the hour of the day and the minute from whatever the field holds and ignores
// seconds and any date part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mdb/status.h"
#include "mdb/value.h"

namespace data {

// The day number of 1900-01-01 in the host's day count (day 0 = 1899-12-30).
inline constexpr double kDurationBaseDay = 2.0;

// Total minutes of h hours and m minutes, the minutes of 60 and more carried into the hours.
// A duration that reaches 24 hours after the carry (or a negative one) would carry into the day,
// which no reader can recover: it is refused with an InvalidArgument error and an Arabic message.
mdb::Result<int> durationMinutes(int hours, int minutes);

// The text form written into a Text field for `minutes` (0..1439), as described above.
std::string durationText(int minutes);

// The value to write into almodah for `minutes` (0..1439), given the field's declared type.
mdb::Result<mdb::Value> encodeDuration(int minutes, mdb::ColumnType fieldType);

// Minutes from midnight (hour * 60 + minute) of the time of day a stored almodah value holds, or
// nothing when it holds no readable time. Understood:
//   - a Date/Time, or any number taken as a day count: its time of day (the fraction's
//     magnitude, as the host's dates do for days before 1899-12-30), rounded to the second;
//   - a text holding a time "h:m" or "h:m:s" (one or two digits each, ASCII or Arabic-Indic
//     digits), with or without a morning/evening marker "ص"/"م" or "AM"/"PM" (any case) just
//     before or after it, with a date before or after it or none ("01:30:00 ص01/01/1900",
//     "1:30:00 AM1/1/1900", "1900/01/01 13:30", "١٣:٣٠"); 12 with a morning marker is midnight;
//     an hour above 23 (above 12 with a marker), a minute or a second above 59 is unreadable;
//   - a text holding only a number (a day count, "0.0625") or only a date ("01/01/1900"): as a
//     day count, or midnight for a date alone;
//   - anything else (null, an empty text, words, bytes) is unreadable.
std::optional<int> minutesOfDay(const mdb::Value& stored);
std::optional<int> minutesOfDayInText(std::string_view text);

}  // namespace data
