/*
 * Checks the Hijri date of known civil days, asked for directly and through a clock. todayHijri
 * takes the clock as an argument, so a test can choose which day is today; without one it uses the
 * real day.
 */
#include "data/hijri_date.h"

#include <gtest/gtest.h>

namespace data {
namespace {

using namespace std::chrono;

Clock fixedClock(int y, unsigned m, unsigned d) {
  // Noon UTC: the same calendar day in every time zone from UTC-11 to UTC+11.
  auto at = sys_days{year{y} / month{m} / day{d}} + hours{12};
  // The instant is captured by value, so the clock stays valid after this function returns.
  return [at] { return system_clock::time_point(at); };
}

TEST(HijriDate, TodayFollowsUmmAlQura) {
  struct Case {
    int y;
    unsigned m, d;
    HijriDate expected;
  };
  const Case cases[] = {
      {2024, 3, 11, {1, 9, 1445}},   // 1 Ramadan 1445
      {2026, 12, 16, {7, 7, 1448}},  // 7 Rajab 1448
  };
  for (const Case& c : cases) {
    auto today = todayHijri(fixedClock(c.y, c.m, c.d));
    ASSERT_TRUE(today.isOk()) << today.status().message();
    EXPECT_EQ(*today, c.expected) << c.y << "-" << c.m << "-" << c.d << " gave " << today->day << "/" << today->month
                                  << "/" << today->year;
  }
}

TEST(HijriDate, OfACivilDay) {
  auto d = hijriDateOfDay(2024, 3, 11);
  ASSERT_TRUE(d.isOk());
  EXPECT_EQ(*d, (HijriDate{1, 9, 1445}));
  auto systemToday = todayHijri();
  ASSERT_TRUE(systemToday.isOk());
  // Today keeps moving, so only a lower bound holds: 11 March 2024 already lies in 1445.
  EXPECT_GE(systemToday->year, 1445);
}

}  // namespace
}  // namespace data
