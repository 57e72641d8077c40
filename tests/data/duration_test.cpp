/*
 * Checks a duration on its whole path: hours and minutes become a count of minutes, the count is
 * encoded for a column type, and the stored value is read back as minutes. The common unit is a
 * minute of the day from 0 to 1439, so a full day is refused on the way in. Reading gives no value
 * for input it can't interpret, which keeps that apart from 0, a valid midnight.
 */
#include "data/duration.h"

#include <gtest/gtest.h>

namespace data {
namespace {

// The limit applies to the total and not to the minutes alone: 22:99 is 1320 + 99 = 1419 and
// passes, while 23:60 is 1380 + 60 = 1440 and fails.
TEST(Duration, CarriesMinutesIntoHoursAndRefusesADayOrMore) {
  struct Case {
    int h, m;
    int expected;
  };
  const Case ok[] = {{1, 30, 90}, {0, 75, 75}, {0, 0, 0}, {23, 59, 1439}, {0, 99, 99}, {22, 99, 1419}};
  for (const Case& c : ok) {
    auto total = durationMinutes(c.h, c.m);
    ASSERT_TRUE(total.isOk()) << c.h << ":" << c.m;
    EXPECT_EQ(*total, c.expected);
  }
  // 24:00, 23:60 and 0:1440 all come to exactly 1440, the first total refused. A negative hour
  // fails with the same code.
  for (auto [h, m] : {std::pair{24, 0}, {23, 60}, {99, 99}, {0, 1440}, {-1, 0}}) {
    auto total = durationMinutes(h, m);
    ASSERT_FALSE(total.isOk()) << h << ":" << m;
    EXPECT_EQ(total.status().code(), mdb::ErrorCode::InvalidArgument);
  }
}

// Hours 0 and 12 are both written as 12, told apart only by the marker, and 13 becomes 01. The
// date follows the marker without a space.
TEST(Duration, TextFormIsTheArabicTwelveHourClockThenTheDate) {
  EXPECT_EQ(durationText(90), "01:30:00 ص01/01/1900");
  EXPECT_EQ(durationText(0), "12:00:00 ص01/01/1900");
  EXPECT_EQ(durationText(12 * 60 + 5), "12:05:00 م01/01/1900");
  EXPECT_EQ(durationText(13 * 60 + 5), "01:05:00 م01/01/1900");
  EXPECT_EQ(durationText(1439), "11:59:00 م01/01/1900");
}

TEST(Duration, EncodesByFieldType) {
  auto asDate = encodeDuration(90, mdb::ColumnType::DateTime);
  ASSERT_TRUE(asDate.isOk());
  // Day 2 counted from 1899-12-30 is 1900-01-01, the same date the text form carries; 90 minutes
  // give 2.0625.
  EXPECT_DOUBLE_EQ(std::get<mdb::DateTime>(*asDate).days, 2.0 + 90.0 / 1440.0);
  auto asText = encodeDuration(90, mdb::ColumnType::Text);
  ASSERT_TRUE(asText.isOk());
  EXPECT_EQ(std::get<std::string>(*asText), "01:30:00 ص01/01/1900");
  EXPECT_TRUE(std::holds_alternative<std::string>(*encodeDuration(5, mdb::ColumnType::Memo)));
  EXPECT_TRUE(std::holds_alternative<double>(*encodeDuration(5, mdb::ColumnType::Double)));
  // Whole-number columns can't hold a fraction of a day, so encoding must fail rather than lose
  // the time.
  for (auto type : {mdb::ColumnType::Integer, mdb::ColumnType::Long, mdb::ColumnType::Boolean, mdb::ColumnType::Binary,
                    mdb::ColumnType::Guid})
    EXPECT_FALSE(encodeDuration(5, type).isOk());
}

// Most minutes have no exact binary fraction of a day, so a reader that merely cut off the
// remainder could land one minute early. Running all 1440 values catches that, for Single's lower
// precision too.
TEST(Duration, EveryMinuteOfTheDayReadsBackFromEveryWritableType) {
  for (auto type : {mdb::ColumnType::DateTime, mdb::ColumnType::Text, mdb::ColumnType::Memo, mdb::ColumnType::Double,
                    mdb::ColumnType::Single}) {
    for (int minutes = 0; minutes < 1440; ++minutes) {
      auto stored = encodeDuration(minutes, type);
      ASSERT_TRUE(stored.isOk());
      auto back = minutesOfDay(*stored);
      ASSERT_TRUE(back.has_value()) << minutes << " type " << int(type);
      ASSERT_EQ(*back, minutes) << "type " << int(type);
    }
  }
}

TEST(Duration, ReadsTheFormsAWindowsMachineWritesIntoATextField) {
  struct Case {
    const char* text;
    std::optional<int> minutes;
  };
  // A marker turns hour 12 into 0 or 12, and can't go with hour 13. Seconds are dropped but must
  // still be valid, so 1:05:50 gives 65 and 1:30:75 gives nothing. Text without a colon may be a
  // day count: 0.0625 * 1440 = 90.
  const Case cases[] = {
      {"01:30:00 ص01/01/1900", 90},
      {"1:30:00 AM1/1/1900", 90},
      {"1:30:00 am 1/1/1900", 90},
      {"01:30:00 م01/01/1900", 13 * 60 + 30},
      {"1:30:00 PM", 13 * 60 + 30},
      {"12:45:00 ص", 45},  // midnight hour with a morning marker
      {"12:45:00 م", 12 * 60 + 45},
      {"13:30", 13 * 60 + 30},  // 24-hour, no seconds
      {"00:05:00", 5},
      {"1:5", 65},
      {"1:05:50", 65},                     // seconds play no part
      {"1900/01/01 13:30", 13 * 60 + 30},  // date before the time
      {"01/01/1900 01:30:00 ص", 90},
      {"29/09/1317 هـ 02:10:00 م", 14 * 60 + 10},  // a Hijri date with its suffix
      {"ص 01:30:00", 90},                          // marker before the time
      {"٠١:٣٠:٠٠ م٠١/٠١/١٩٠٠", 13 * 60 + 30},      // Arabic-Indic digits
      {"۰۱:۳۰", 90},                               // extended Arabic-Indic digits
      {"\u200F01:30:00 \u200Fص01/01/1900", 90},    // right-to-left marks
      {"0.0625", 90},                              // a day count in a text
      {"2.0625", 90},
      {"01/01/1900", 0},  // a date alone is midnight
      {"1:30:00 A.M.", 90},
      {"24:00", std::nullopt},
      {"13:00 PM", std::nullopt},
      {"1:60", std::nullopt},
      {"1:30:75", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"abc", std::nullopt},
      {"ساعة ونصف", std::nullopt},
      {"1:30 and more", std::nullopt},
      {"123:30", std::nullopt},
      {"1:", std::nullopt},
  };
  // Both entry points must agree, the text parser called directly and the general reader given a
  // string value.
  for (const Case& c : cases) {
    EXPECT_EQ(minutesOfDayInText(c.text), c.minutes) << '"' << c.text << '"';
    EXPECT_EQ(minutesOfDay(mdb::Value{std::string(c.text)}), c.minutes) << '"' << c.text << '"';
  }
}

TEST(Duration, ReadsTheTimeOfDayOfStoredNumbers) {
  struct Case {
    mdb::Value value;
    std::optional<int> minutes;
  };
  // The value is rounded to the nearest second, then cut down to the minute: 59:59.6 becomes 3600
  // seconds, so 60, while 1:05:50 stays 65. For a negative day count the fraction's size is the
  // time, so -1.25 gives 0.25 * 1440 = 360, not 1080.
  const Case cases[] = {
      {mdb::Value{mdb::DateTime{2.0 + 45.0 / 1440}}, 45},
      {mdb::Value{mdb::DateTime{2.0 + (65.0 * 60 + 50) / 86400}}, 65},    // 1:05:50
      {mdb::Value{mdb::DateTime{2.0 + (59.0 * 60 + 59.6) / 86400}}, 60},  // rounds to the second
      {mdb::Value{mdb::DateTime{-1.25}}, 360},                            // before 1899-12-30
      {mdb::Value{mdb::DateTime{3.0 + 120.0 / 1440}}, 120},               // a day part is ignored
      {mdb::Value{mdb::DateTime{2.0 + 86399.7 / 86400}}, 0},              // rounds up to midnight
      {mdb::Value{2.0625}, 90},
      {mdb::Value{int16_t{2}}, 0},
      {mdb::Value{}, std::nullopt},
      {mdb::Value{mdb::Bytes{1, 2}}, std::nullopt},
  };
  // The pointer difference prints the failing row's index, counted from 0.
  for (const Case& c : cases) EXPECT_EQ(minutesOfDay(c.value), c.minutes) << &c - cases;
}

}  // namespace
}  // namespace data
