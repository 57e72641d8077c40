// Walking the Hijri calendar a day at a time, for reports over a range of dates.
//
// The registers store a date as three numbers typed by the operator; a report must tell a real
// day (1448/6/29) from one that never was (1448/6/31 in a month of 30 days), know which days the
// school works, and put a Gregorian date beside a Hijri one on paper. The official reckoning
// (islamic-umalqura, the same as today's date in the registers) decides all three.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "data/hijri_date.h"
#include "mdb/status.h"

namespace reports {

// Lexicographic order of year, month, day: the order of the days themselves for real dates.
int compareHijri(const data::HijriDate& a, const data::HijriDate& b);

// "1448/6/1": year, month and day as the history window shows a date.
std::string hijriText(const data::HijriDate& date);

// Reads "year/month/day" (ASCII or Arabic-Indic digits, "/" or "-" between them). Anything else, or a day that is
// not a real day of the official calendar, is an InvalidArgument error with an Arabic message
// naming the text.
mdb::Result<data::HijriDate> parseHijri(std::string_view text);

// The Gregorian day of a Hijri date, unset when the date is not a real day (month 13, day 31,
// day 30 of a month of 29 days) or lies outside the calendar's years (1300 to 1600).
std::optional<std::chrono::sys_days> gregorianDay(const data::HijriDate& date);

// The Hijri date of a Gregorian day.
mdb::Result<data::HijriDate> hijriOf(std::chrono::sys_days day);

// Number of days in a Hijri month (29 or 30), 0 when the month is outside the calendar.
int monthLength(int year, int month);

// The school week runs from Sunday to Thursday; Friday and Saturday are the weekend.
bool isSchoolDay(std::chrono::sys_days day);

// The Arabic name of the weekday ("الأحد" ... "السبت").
const char* weekdayName(std::chrono::sys_days day);

}  // namespace reports
