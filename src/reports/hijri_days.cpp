/*
 * Turns Hijri dates into Gregorian days and back, with the official calendar as the judge. That
 * calendar is only asked in one direction, Gregorian to Hijri, through hijriOf; gregorianDay
 * inverts it by estimating a day and checking the days around it. monthLength and parseHijri take
 * a successful inversion as proof that a date is real. No function keeps state between calls.
 */
#include "reports/hijri_days.h"

#include <charconv>
#include <cmath>

namespace reports {

using std::chrono::days;
using std::chrono::sys_days;

// Compares the numbers alone without asking the calendar, so a date that never existed still gets
// a place in the order.
int compareHijri(const data::HijriDate& a, const data::HijriDate& b) {
  if (a.year != b.year) return a.year < b.year ? -1 : 1;
  if (a.month != b.month) return a.month < b.month ? -1 : 1;
  if (a.day != b.day) return a.day < b.day ? -1 : 1;
  return 0;
}

std::string hijriText(const data::HijriDate& date) {
  return std::to_string(date.year) + "/" + std::to_string(date.month) + "/" + std::to_string(date.day);
}

mdb::Result<data::HijriDate> hijriOf(sys_days day) {
  std::chrono::year_month_day civil{day};
  return data::hijriDateOfDay(static_cast<int>(civil.year()), static_cast<int>(unsigned(civil.month())),
                              static_cast<int>(unsigned(civil.day())));
}

std::optional<sys_days> gregorianDay(const data::HijriDate& date) {
  // Day 30 passes here for every month; whether the month really has it is settled by the search
  // below.
  if (date.year < 1300 || date.year > 1600 || date.month < 1 || date.month > 12 || date.day < 1 || date.day > 30)
    return std::nullopt;
  // The mean lunar calendar puts the day within two days of the official one; the official
  // calendar is then asked about the neighbours. 1/1/1 AH is 622-07-16 (Julian), day -492148 of
  // the Unix count.
  double mean = -492148.0 + (date.year - 1) * 354.36667 + (date.month - 1) * 29.530589 + (date.day - 1);
  // For 1448/6/1 the sum is about 20768.22, so the search starts at day 20768 of the Unix count.
  sys_days guess{days{static_cast<int>(std::lround(mean))}};
  for (int offset : {0, -1, 1, -2, 2, -3, 3}) {
    sys_days candidate = guess + days{offset};
    auto hijri = hijriOf(candidate);
    // The full round trip is what rejects day 30 of a 29-day month: no candidate converts back to
    // it. A failed conversion only skips that candidate.
    if (hijri && *hijri == date) return candidate;
  }
  return std::nullopt;
}

int monthLength(int year, int month) {
  // 30 must be tried first, since day 29 exists in the longer months too.
  if (gregorianDay({30, month, year})) return 30;
  if (gregorianDay({29, month, year})) return 29;
  return 0;
}

namespace {

// The text with Arabic-Indic digits (U+0660-U+0669) and their Persian forms (U+06F0-U+06F9) as
// ASCII digits: an Arabic keyboard types them, and they mean the same date.
std::string withAsciiDigits(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The length check keeps a lead byte at the very end from reading past the text; it is copied
    // as it is.
    if (i + 1 < text.size() && (lead == 0xD9 || lead == 0xDB)) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      // U+0660-U+0669 are D9 A0-A9, U+06F0-U+06F9 are DB B0-B9.
      const unsigned char first = lead == 0xD9 ? 0xA0 : 0xB0;
      // D9 A3 becomes "3". An Arabic letter sharing the lead byte falls outside the range, is
      // copied unchanged and makes parseHijri refuse.
      if (next >= first && next <= first + 9) {
        out.push_back(static_cast<char>('0' + (next - first)));
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

mdb::Result<data::HijriDate> parseHijri(std::string_view typed) {
  const std::string ascii = withAsciiDigits(typed);
  const std::string_view text = ascii;
  auto refuse = [&] {
    return mdb::Status::error(mdb::ErrorCode::InvalidArgument,
                              "تاريخ هجري غير صحيح: \"" + std::string(typed) + "\" (المطلوب سنة/شهر/يوم)");
  };
  int parts[3] = {0, 0, 0};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    // from_chars skips no spaces but accepts a minus sign, so "1448/-6/1" gets through here and is
    // refused by gregorianDay's range check.
    auto [next, error] = std::from_chars(p, end, parts[i]);
    if (error != std::errc() || next == p) return refuse();
    p = next;
    if (i < 2) {
      if (p == end || (*p != '/' && *p != '-')) return refuse();
      ++p;
    }
  }
  if (p != end) return refuse();
  // HijriDate takes day, month, year, the reverse of the typed order.
  data::HijriDate date{parts[2], parts[1], parts[0]};
  if (!gregorianDay(date)) return refuse();
  return date;
}

bool isSchoolDay(sys_days day) {
  std::chrono::weekday w{day};
  return w != std::chrono::Friday && w != std::chrono::Saturday;
}

const char* weekdayName(sys_days day) {
  static const char* const names[7] = {"الأحد", "الاثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة", "السبت"};
  // c_encoding gives Sunday 0 and Saturday 6, so the table has to begin with Sunday.
  return names[std::chrono::weekday{day}.c_encoding()];
}

}  // namespace reports
