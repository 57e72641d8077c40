// Text forms of stored values: exact decimals for money and Numeric, Jet's day count for dates.
#include <gtest/gtest.h>

#include <cmath>

#include "mdb/value_format.h"

namespace {

TEST(DateTimeText, JetDayCountIncludingDatesBeforeTheEpoch) {
  struct Case {
    double days;
    const char* text;
  };
  const std::vector<Case> cases = {
      {0.0, "1899-12-30 00:00:00"},
      {1.0, "1899-12-31 00:00:00"},
      {2.0, "1900-01-01 00:00:00"},
      {27293.0, "1974-09-21 00:00:00"},
      {0.5, "1899-12-30 12:00:00"},
      {45641.75, "2024-12-15 18:00:00"},
      // Before 1899-12-30 the whole days are negative but the time is still added away from zero:
      // -1.25 is 1899-12-29 06:00, not 18:00.
      {-1.25, "1899-12-29 06:00:00"},
      {-1.0, "1899-12-29 00:00:00"},
      {-0.5, "1899-12-30 12:00:00"},
      {-728.0, "1898-01-01 00:00:00"},
      {-463126.0, "0632-01-01 00:00:00"},
      // Access keeps whole seconds; a fraction a hair under midnight is the next day.
      {1.0 - 1e-9, "1899-12-31 00:00:00"},
      {2.0 + 1.0 / 86400.0, "1900-01-01 00:00:01"},
      // Jet has no 29 February 1900 (unlike a spreadsheet's day count).
      {60.0, "1900-02-28 00:00:00"},
      {61.0, "1900-03-01 00:00:00"},
      {61.0 - 1e-9, "1900-03-01 00:00:00"},  // rounds up to the next day, across the month too
      {-657434.0, "0100-01-01 00:00:00"},    // the first and the last day Access shows
      {2958465.99999, "9999-12-31 23:59:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(mdb::formatDateTime(mdb::DateTime{c.days}), c.text) << c.days;
}

TEST(DateTimeText, NonFiniteDaysDoNotCrash) {
  EXPECT_EQ(mdb::formatDateTime(mdb::DateTime{NAN}), "1899-12-30 00:00:00");
  EXPECT_EQ(mdb::formatDateTime(mdb::DateTime{1e300}), "1899-12-30 00:00:00");
}

// The calendar reaches the years -32767 to 32767; a day past either end is shown as the epoch, as
// a day count far outside any calendar always was.
TEST(DateTimeText, TheCalendarEndsAtTheYears32767BothWays) {
  struct Case {
    double days;
    const char* text;
  };
  const std::vector<Case> cases = {
      {11274306.0, "32767-12-31 00:00:00"},
      {11274306.5, "32767-12-31 12:00:00"},
      {11274307.0, "1899-12-30 00:00:00"},
      {11274306.0 + 1 - 1e-7, "1899-12-30 00:00:00"},  // rounds to the next day, past the end
      {-12661859.0, "-32767-01-01 00:00:00"},
      {-12661859.75, "-32767-01-01 18:00:00"},  // the time of day is added, the day stays
      {-12661860.0, "1899-12-30 00:00:00"},
      {-1e8, "1899-12-30 00:00:00"},
      {1e8, "1899-12-30 00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(mdb::formatDateTime(mdb::DateTime{c.days}), c.text) << std::fixed << c.days;
}

TEST(ExactDecimals, CurrencyAndNumeric) {
  EXPECT_EQ(mdb::formatCurrency({35000}), "3.5000");
  EXPECT_EQ(mdb::formatCurrency({-1}), "-0.0001");
  EXPECT_EQ(mdb::formatCurrency({0}), "0.0000");
  EXPECT_EQ(mdb::formatCurrency({INT64_MIN}), "-922337203685477.5808");
  mdb::Numeric n;
  n.magnitude = 12345;
  n.scale = 2;
  EXPECT_EQ(mdb::formatNumeric(n), "123.45");
  n.scale = 6;
  EXPECT_EQ(mdb::formatNumeric(n), "0.012345");
  n.negative = true;
  n.scale = 0;
  EXPECT_EQ(mdb::formatNumeric(n), "-12345");
  n.magnitude = 0;
  EXPECT_EQ(mdb::formatNumeric(n), "0");  // no "-0"
  n.negative = false;
  n.magnitude = ~(unsigned __int128)0;
  EXPECT_EQ(mdb::formatNumeric(n), "340282366920938463463374607431768211455");
}

TEST(OtherText, DoublesGuidsAndBytes) {
  EXPECT_EQ(mdb::formatDouble(444.555), "444.555");
  EXPECT_EQ(mdb::formatDouble(3.0), "3");
  EXPECT_EQ(mdb::formatFloat(-0.00035134f), "-0.00035134");
  mdb::Guid g;
  for (int i = 0; i < 16; ++i) g.bytes[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(mdb::formatGuid(g), "{03020100-0504-0706-0809-0A0B0C0D0E0F}");
  EXPECT_EQ(mdb::formatHex({0x00, 0xAB, 0x7F}), "00AB7F");
}

}  // namespace
