// Today's date in the Hijri calendar, as the registers put it into their date boxes.
//
// The official Saudi reckoning (ICU's "islamic-umalqura", covering 1300 to 1600 AH) is used on
// every machine, so that every machine shows the same date: 2024-03-11 is 1 Ramadan 1445.
#pragma once

#include <chrono>
#include <functional>

#include "mdb/status.h"

namespace data {

struct HijriDate {
  int day = 0;
  int month = 0;  // 1 = Muharram
  int year = 0;
  bool operator==(const HijriDate&) const = default;
};

// Something that says what time it is; tests pass a fixed one.
using Clock = std::function<std::chrono::system_clock::time_point()>;

// The clock of the machine.
Clock systemClock();

// The Hijri date of a Gregorian calendar day (proleptic Gregorian, year/month/day).
mdb::Result<HijriDate> hijriDateOfDay(int year, int month, int day);

// The Hijri date of the calendar day that the machine's time zone gives for clock().
mdb::Result<HijriDate> todayHijri(const Clock& clock = systemClock());

}  // namespace data
