// The period report and the day's list, built from small schools in memory.
#include "reports/period_report.h"

#include <gtest/gtest.h>

#include "history_school.h"
#include "reports/arabic_count.h"
#include "reports/day_list.h"
#include "reports/hijri_days.h"

namespace reports {
namespace {

using reports_test::AbsenceRow;
using reports_test::addAbsence;
using reports_test::addLateness;
using reports_test::durationOf;
using reports_test::LatenessRow;
using reports_test::makeSchool;

// Stores a date part or choice as a 16-bit integer, so arguments must stay within 32767; the
// largest here is day 10102.
mdb::Value n(int v) { return int16_t(v); }

void addEmployee(data::MemoryStore& school, const std::string& number, const std::string& first,
                 const std::string& last) {
  // Names use two of the four name columns; the other two hold empty texts, not nulls, which shows
  // in the full names expected below.
  auto id = school.append(
      "em_empolyee",
      {{"numberh", number}, {"name1", first}, {"name2", last}, {"name3", std::string()}, {"name4", std::string()}});
  // A failed ASSERT leaves this helper but not the test that called it, which runs on with the
  // employee missing.
  ASSERT_TRUE(id) << id.status().message();
}

// Takes year, month, day, the reverse of a HijriDate: on(1448, 6, 1) and HijriDate{1, 6, 1448} are
// the same day. Zeros and impossible values pass through unchecked, which the tests of incomplete
// dates rely on.
reports_test::DatePart on(int y, int m, int d) { return {n(y), n(m), n(d)}; }

// Four employees: two namesakes (2 and 3), one without rows (4), listed out of Arabic order.
std::shared_ptr<data::MemoryStore> fixtureSchool() {
  auto school = makeSchool("s.mdb");
  addEmployee(*school, "1", "سامي", "خالد");
  // Number 3 goes in before its namesake 2, so a report that kept roster order for equal names
  // would be noticed.
  addEmployee(*school, "3", "أحمد", "علي");
  addEmployee(*school, "2", "أحمد", "علي");
  addEmployee(*school, "4", "بكر", "سعد");
  return school;
}

HijriRange range(data::HijriDate from, data::HijriDate to) { return {from, to}; }

// The result refers into the report, which must outlive it. An unknown number throws, which fails
// the test at once instead of comparing against a blank entry.
const EmployeeFigures& figuresOf(const PeriodReport& r, const std::string& number) {
  for (const EmployeeFigures& e : r.employees)
    if (e.number == number) return e;
  throw std::runtime_error("no employee " + number);
}

// Returns a pointer into the report's days, or null when no line has that label. Labels carry no
// leading zeros, as in 1448/6/1. Null is an expected answer for tests that check a line is absent.
const DayFigures* dayOf(const PeriodReport& r, const std::string& label) {
  for (const DayFigures& d : r.days)
    if (d.label == label) return &d;
  return nullptr;
}

// Rows inside the range are mixed with rows just outside it and one of an unknown employee, so a
// wrong boundary or a missing roster check changes the totals.
TEST(PeriodReport, TotalsPerEmployeeInArabicOrderWithNamesakesApart) {
  auto school = fixtureSchool();
  addLateness(*school, {"1", 1, on(1448, 6, 1), n(1), durationOf(30), ""});
  addLateness(*school, {"1", 2, on(1448, 6, 1), n(2), durationOf(45), ""});  // same day again
  addLateness(*school, {"2", 1, on(1448, 6, 1), n(1), durationOf(65), ""});
  // The 600 minutes of this row and the next would stand out in employee 1's expected 75.
  addLateness(*school, {"1", 3, on(1448, 7, 1), n(1), durationOf(600), ""});   // after the range
  addLateness(*school, {"1", 4, on(1448, 5, 30), n(1), durationOf(600), ""});  // before it
  addLateness(*school, {"9", 1, on(1448, 6, 2), n(1), durationOf(5), ""});     // not in the roster
  addAbsence(*school, {"3", 1, on(1448, 6, 2), n(1), ""});
  addAbsence(*school, {"3", 2, on(1448, 6, 3), n(2), ""});
  addAbsence(*school, {"3", 3, on(1448, 6, 4), n(3), ""});  // no excuse answer: only the total
  // A null excuse answer behaves like choice 3 above: it adds to employee 2's total of absences
  // and to neither excuse count.
  addAbsence(*school, {"2", 2, on(1448, 6, 2), mdb::Value(), ""});

  auto report = buildPeriodReport(*school, range({1, 6, 1448}, {29, 6, 1448}));
  ASSERT_TRUE(report) << report.status().message();

  std::vector<std::string> order;
  for (const EmployeeFigures& e : report->employees) order.push_back(e.number + " " + e.name);
  // Namesakes come out by number, 2 before 3, although the roster holds them the other way round.
  // Each name ends in two spaces, one for each empty name part.
  EXPECT_EQ(order, (std::vector<std::string>{"2 أحمد علي  ", "3 أحمد علي  ", "4 بكر سعد  ", "1 سامي خالد  "}));

  // After number and name come lateness rows, lateness minutes, absences with excuse, without
  // excuse, and in total. Employee 1 has 30 + 45 = 75 minutes from two rows on the same day.
  EXPECT_EQ(figuresOf(*report, "1"), (EmployeeFigures{"1", "سامي خالد  ", 2, 75, 0, 0, 0}));
  EXPECT_EQ(latenessTime(figuresOf(*report, "1")), "1:15");
  EXPECT_EQ(figuresOf(*report, "2"), (EmployeeFigures{"2", "أحمد علي  ", 1, 65, 0, 0, 1}));
  EXPECT_EQ(latenessTime(figuresOf(*report, "2")), "1:05");  // paper writes minutes in two digits
  // Three absences, of which one has choice 1 (with excuse), one choice 2 (without) and one choice
  // 3, so the total exceeds the sum of the two excuse counts.
  EXPECT_EQ(figuresOf(*report, "3"), (EmployeeFigures{"3", "أحمد علي  ", 0, 0, 1, 1, 3}));
  EXPECT_EQ(figuresOf(*report, "4"), (EmployeeFigures{"4", "بكر سعد  ", 0, 0, 0, 0, 0}));
  EXPECT_EQ(latenessTime(figuresOf(*report, "4")), "0:00");

  // The school line sums the roster's employees: 2 + 1 rows and 75 + 65 = 140 minutes. Employee
  // 9's 5 minutes are left out, as that number is not in the roster.
  EXPECT_EQ(report->school.latenessRows, 3);
  EXPECT_EQ(report->school.latenessMinutes, 140);
  EXPECT_EQ(report->school.absencesWithExcuse, 1);
  EXPECT_EQ(report->school.absencesWithoutExcuse, 1);
  EXPECT_EQ(report->school.absences, 4);

  // Employees 1 and 2 late on the first; 1 twice, which is still one late employee.
  const DayFigures* first = dayOf(*report, "1448/6/1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->lateEmployees, 2);
  EXPECT_EQ(first->absentEmployees, 0);
  const DayFigures* second = dayOf(*report, "1448/6/2");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->lateEmployees, 0);  // employee 9 is nobody's
  // Employees 3 and 2 are both absent that day; the missing excuse answer does not keep 2 from
  // being counted.
  EXPECT_EQ(second->absentEmployees, 2);
  // Every row here has a whole date, so the incomplete line is left out rather than shown with
  // zeros.
  EXPECT_EQ(dayOf(*report, kIncompleteDate), nullptr);
}

// Which incomplete or impossible dates belong to a report of 1448/6, each counted once and only
// under the incomplete line.
TEST(PeriodReport, IncompleteDatesCountedOnceWhenTheirKnownPartsFitTheRange) {
  struct Case {
    const char* what;
    reports_test::DatePart date;
    bool counted;
  };
  // A part that is null, 0 or out of its range counts as unknown, and the known parts decide. With
  // 1448/6/0, year and month fit the range; with 1447/0/0, the year alone rules the row out.
  const Case cases[] = {
      {"day missing", on(1448, 6, 0), true},
      {"month and day missing", on(1448, 0, 0), true},
      {"all parts 0", on(0, 0, 0), true},
      {"all parts null", {mdb::Value(), mdb::Value(), mdb::Value()}, true},
      {"month 13 counts as missing", on(1448, 13, 5), true},
      {"day 31 never exists", on(1448, 6, 31), true},
      {"another year, month missing", on(1447, 0, 0), false},
      {"another month, day missing", on(1448, 7, 0), false},
      {"impossible day of another month", on(1448, 8, 31), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto school = fixtureSchool();
    // The row under test brings 20 minutes and an absence without excuse. The dated row of 10
    // minutes below is a control that must be counted in each case.
    addLateness(*school, {"1", 1, c.date, n(1), durationOf(20), ""});
    addAbsence(*school, {"1", 1, c.date, n(2), ""});
    addLateness(*school, {"1", 2, on(1448, 6, 3), n(1), durationOf(10), ""});

    auto report = buildPeriodReport(*school, range({1, 6, 1448}, {29, 6, 1448}));
    ASSERT_TRUE(report) << report.status().message();
    const EmployeeFigures& e = figuresOf(*report, "1");
    EXPECT_EQ(e.latenessRows, c.counted ? 2 : 1);
    // 20 + 10 minutes when the incomplete row counts, otherwise the control row's 10.
    EXPECT_EQ(e.latenessMinutes, c.counted ? 30 : 10);
    EXPECT_EQ(e.absencesWithoutExcuse, c.counted ? 1 : 0);
    EXPECT_EQ(report->incompleteLatenessRows, c.counted ? 1 : 0);
    EXPECT_EQ(report->incompleteAbsenceRows, c.counted ? 1 : 0);

    int lateOnDays = 0;
    // The incomplete line has no date, so this sum covers real days and would reach 2 if the
    // incomplete row were also placed on one.
    for (const DayFigures& d : report->days)
      if (d.date) lateOnDays += d.lateEmployees;
    EXPECT_EQ(lateOnDays, 1) << "only the dated row lies on a day";
    const DayFigures* incomplete = dayOf(*report, kIncompleteDate);
    // An assertion, not an expectation: the pointer's presence must match the case before its
    // figures are read.
    ASSERT_EQ(incomplete != nullptr, c.counted);
    if (incomplete) {
      // Addresses are compared because dayOf points into this same vector, so equality means the
      // very last element.
      EXPECT_EQ(&report->days.back(), incomplete) << "the incomplete line comes last";
      EXPECT_EQ(incomplete->lateEmployees, 1);
      EXPECT_EQ(incomplete->absentEmployees, 1);
    }
  }
}

// A day part past any month's end must not land on a real day of the range by arithmetic: day
// 101 of 1448/6 is not 1448/7/1, day 10102 of 1447/1 is not 1448/2/2.
TEST(PeriodReport, ImpossibleDaysStayOffRealDays) {
  struct Case {
    const char* what;
    reports_test::DatePart date;
    bool incomplete;          // counted on the incomplete line (its year and month fit the range)
  };
  // Packing a date as year * 10000 + month * 100 + day would cause the confusion: 14480600 + 101 =
  // 14480701, which reads as 1448/7/1, and 14470100 + 10102 = 14480202, which reads as 1448/2/2.
  const Case cases[] = {
      {"day 101 of 1448/6, as 1448/7/1", on(1448, 6, 101), true},
      {"day 230 of 1448/5, as 1448/7/30", on(1448, 5, 230), true},
      {"day 10102 of 1447/1, as 1448/2/2", on(1447, 1, 10102), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto school = fixtureSchool();
    addLateness(*school, {"1", 1, c.date, n(1), durationOf(20), ""});
    // The range is wide enough to contain the three false landing days, so a row landing on one
    // would show in the loop below.
    auto report = buildPeriodReport(*school, range({1, 1, 1448}, {29, 8, 1448}));
    ASSERT_TRUE(report) << report.status().message();
    for (const DayFigures& d : report->days) {
      if (d.date) {
        EXPECT_EQ(d.lateEmployees, 0) << d.label;
      }
    }
    // The first two rows have a year and month inside the range and go to the incomplete line. The
    // third belongs to 1447/1, before the range, and is not counted anywhere.
    EXPECT_EQ(report->incompleteLatenessRows, c.incomplete ? 1 : 0);
    EXPECT_EQ(figuresOf(*report, "1").latenessRows, c.incomplete ? 1 : 0);
  }
}

TEST(PeriodReport, EmptyRangeListsSchoolDaysWithNothingCounted) {
  auto school = fixtureSchool();
  addLateness(*school, {"1", 1, on(1448, 6, 1), n(1), durationOf(20), ""});
  // 1448/7/7 is Wednesday 2026-12-16; the week up to Tuesday 1448/7/13.
  auto report = buildPeriodReport(*school, range({7, 7, 1448}, {13, 7, 1448}));
  ASSERT_TRUE(report) << report.status().message();
  // Employees without rows in the range are still listed, with zeros.
  EXPECT_EQ(report->employees.size(), 4u);
  // The school line carries no number or name, so with nothing counted it equals a
  // default-constructed value.
  EXPECT_EQ(report->school, (EmployeeFigures{}));
  std::vector<std::string> days;
  for (const DayFigures& d : report->days) {
    days.push_back(d.label + " " + d.weekday + " " + d.gregorian);
    EXPECT_EQ(d.lateEmployees + d.absentEmployees, 0);
  }
  // The 9th and 10th, a Friday and a Saturday, are missing: weekend days without rows are not
  // listed.
  EXPECT_EQ(days, (std::vector<std::string>{"1448/7/7 الأربعاء 2026-12-16", "1448/7/8 الخميس 2026-12-17",
                                            "1448/7/11 الأحد 2026-12-20", "1448/7/12 الاثنين 2026-12-21",
                                            "1448/7/13 الثلاثاء 2026-12-22"}));
}

TEST(PeriodReport, AWeekendDayWithRowsIsListedInItsPlace) {
  auto school = fixtureSchool();
  addAbsence(*school, {"4", 1, on(1448, 7, 9), n(1), ""});  // Friday
  // The range runs from Thursday to Sunday. Friday the 9th appears because of its row, while
  // Saturday the 10th has none and stays out.
  auto report = buildPeriodReport(*school, range({8, 7, 1448}, {11, 7, 1448}));
  ASSERT_TRUE(report) << report.status().message();
  std::vector<std::string> labels;
  for (const DayFigures& d : report->days) labels.push_back(d.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"1448/7/8", "1448/7/9", "1448/7/11"}));
  EXPECT_EQ(report->days[1].absentEmployees, 1);
}

TEST(PeriodReport, RangeAcrossTheYearsEnd) {
  auto school = fixtureSchool();
  // The last day is asked from the calendar because a Hijri month has 29 or 30 days; a fixed 30
  // could name a day that does not exist.
  const int lastOf1447 = monthLength(1447, 12);
  ASSERT_TRUE(lastOf1447 == 29 || lastOf1447 == 30);
  addLateness(*school, {"1", 1, on(1447, 12, lastOf1447), n(1), durationOf(10), ""});
  addLateness(*school, {"1", 2, on(1448, 1, 1), n(1), durationOf(20), ""});
  addLateness(*school, {"1", 3, on(1448, 1, 20), n(1), durationOf(40), ""});  // after the range
  addLateness(*school, {"1", 4, on(1447, 0, 0), n(1), durationOf(5), ""});    // year only: fits
  auto report = buildPeriodReport(*school, range({20, 12, 1447}, {10, 1, 1448}));
  ASSERT_TRUE(report) << report.status().message();
  // Rows 1, 2 and 4 count, giving 10 + 20 + 5 = 35 minutes. Row 3 lies ten days past the end of
  // the range.
  EXPECT_EQ(figuresOf(*report, "1").latenessRows, 3);
  EXPECT_EQ(figuresOf(*report, "1").latenessMinutes, 35);

  // Every listed day comes after the one before in the Gregorian calendar, through the new year.
  std::optional<std::chrono::sys_days> previous;
  // These flags prove that the loop really met both days around the new year; without them, a
  // report lacking those days would pass.
  bool sawLast = false, sawFirst = false;
  for (const DayFigures& d : report->days) {
    // The incomplete line has no Gregorian day to compare.
    if (!d.date) continue;
    auto civil = gregorianDay(*d.date);
    ASSERT_TRUE(civil) << d.label;
    if (previous) {
      EXPECT_GT(*civil, *previous) << d.label;
    }
    previous = civil;
    if (d.label == "1447/12/" + std::to_string(lastOf1447)) sawLast = true;
    if (d.label == "1448/1/1") sawFirst = true;
    if (d.label == "1447/12/" + std::to_string(lastOf1447) || d.label == "1448/1/1") {
      EXPECT_EQ(d.lateEmployees, 1) << d.label;
    }
  }
  EXPECT_TRUE(sawLast);
  EXPECT_TRUE(sawFirst);
  // The row that knows only its year, 1447, gives the report an incomplete line, which stays
  // behind the days of 1448.
  EXPECT_EQ(report->days.back().label, kIncompleteDate);
}

TEST(PeriodReport, RefusesBadRangesAndPassesStoreErrorsOn) {
  auto school = fixtureSchool();
  // A range is refused when it ends before it starts or when an end is no real day, as with day
  // 31. A single day, with both ends equal, is accepted.
  EXPECT_FALSE(buildPeriodReport(*school, range({2, 6, 1448}, {1, 6, 1448})));
  EXPECT_FALSE(buildPeriodReport(*school, range({31, 6, 1448}, {1, 7, 1448})));
  EXPECT_TRUE(buildPeriodReport(*school, range({1, 6, 1448}, {1, 6, 1448})));

  // Makes the absence table unreadable while the lateness table still works: the report must fail
  // as a whole, not come back with lateness figures alone.
  school->failSelectsOf("em_gheyab");
  auto failed = buildPeriodReport(*school, range({1, 6, 1448}, {2, 6, 1448}));
  ASSERT_FALSE(failed);
  // The store's own error code reaches the caller unchanged.
  EXPECT_EQ(failed.status().code(), mdb::ErrorCode::Io);
}

TEST(PeriodReport, ProgressCanCancel) {
  auto school = fixtureSchool();
  std::vector<int> seen;
  auto report = buildPeriodReport(*school, range({1, 6, 1448}, {2, 6, 1448}), [&](int percent) {
    seen.push_back(percent);
    // Returning false asks the report to stop, here at the first percentage of 50 or more.
    return percent < 50;
  });
  ASSERT_FALSE(report);
  EXPECT_EQ(report.status().message(), kCancelledMessage);
  // 55 is the first value reported from 50 upwards, and its being the last one seen shows that no
  // further call follows a refusal.
  EXPECT_EQ(seen.back(), 55);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// Days of a period still to come are not listed as days nobody was late; a row typed for such a
// day still shows on it.
TEST(PeriodReport, StopsAtTodayUnlessADayAheadHasRows) {
  auto school = makeSchool("s.mdb");
  addEmployee(*school, "1", "سامي", "خالد");
  addLateness(*school, {"1", 1, on(1448, 6, 1), n(1), durationOf(30), ""});
  addLateness(*school, {"1", 2, on(1448, 6, 25), n(1), durationOf(30), ""});  // typed ahead
  // Today falls inside the range, leaving the 11th to the 29th still to come.
  const data::HijriDate today{10, 6, 1448};
  auto report = buildPeriodReport(*school, range({1, 6, 1448}, {29, 6, 1448}), {}, today);
  ASSERT_TRUE(report) << report.status().message();
  ASSERT_TRUE(report->stoppedAfter.has_value());
  // stoppedAfter holds today itself, the last day up to which days without rows are listed.
  EXPECT_EQ(*report->stoppedAfter, today);
  std::vector<std::string> after;
  for (const DayFigures& d : report->days)
    if (d.date && compareHijri(*d.date, today) > 0) after.push_back(d.label);
  // Of the days ahead, the one with a typed row is listed; the school days around it are not.
  EXPECT_EQ(after, std::vector<std::string>{"1448/6/25"});
  EXPECT_EQ(report->school.latenessRows, 2) << "the figures count every row of the range";

  // A range that ends before today lists every school day, as without a today.
  auto past = buildPeriodReport(*school, range({1, 6, 1448}, {29, 6, 1448}), {}, data::HijriDate{1, 7, 1448});
  auto plain = buildPeriodReport(*school, range({1, 6, 1448}, {29, 6, 1448}));
  ASSERT_TRUE(past && plain);
  EXPECT_FALSE(past->stoppedAfter.has_value());
  EXPECT_EQ(past->days.size(), plain->days.size());
  // The first report is shorter by the empty school days after the 10th that the full listing
  // includes.
  EXPECT_GT(past->days.size(), report->days.size());
}

TEST(ArabicCount, TheNounAgreesWithItsNumber) {
  // The form follows the last two digits: 3 to 10 take the plural (103, 2405), 11 to 99 the
  // accusative singular (111), and 00, 01 and 02 the plain singular (100, 102). Exactly 1 and 2
  // are written as words without a digit.
  const std::pair<int64_t, const char*> days[] = {
      {0, "0 يوم"},     {1, "يوم واحد"},   {2, "يومان"},      {3, "3 أيام"},       {10, "10 أيام"},
      {11, "11 يومًا"}, {99, "99 يومًا"},  {100, "100 يوم"},  {102, "102 يوم"},    {103, "103 أيام"},
      {111, "111 يومًا"}, {1000, "1000 يوم"}, {2405, "2405 أيام"},
  };
  for (const auto& [count, text] : days) EXPECT_EQ(countedNoun(count, kDays), text) << count;
  // The same rules with another noun: the dual for 2, the plural for 7, the accusative singular
  // for 25.
  EXPECT_EQ(countedNoun(2, kEmployees), "موظفان");
  EXPECT_EQ(countedNoun(7, kEmployees), "7 موظفين");
  EXPECT_EQ(countedNoun(25, kEmployees), "25 موظفًا");
}

TEST(HijriDays, ParsesRealDatesOnly) {
  struct Case {
    const char* text;
    std::optional<data::HijriDate> date;
  };
  const int lastOf6 = monthLength(1448, 6);
  // One day past the month's real end, 30 or 31 depending on its length, so the parser has to know
  // the calendar and not just a fixed limit. The string must outlive the cases, which keep a
  // pointer to its characters.
  const std::string pastEnd = "1448/6/" + std::to_string(lastOf6 + 1);
  const Case cases[] = {
      {"1448/6/1", data::HijriDate{1, 6, 1448}},
      {"1448-07-08", data::HijriDate{8, 7, 1448}},
      {"1445/9/1", data::HijriDate{1, 9, 1445}},
      {"١٤٤٨/٦/٢٩", data::HijriDate{29, 6, 1448}},    // an Arabic keyboard's digits
      {"۱۴۴۸-۷-۸", data::HijriDate{8, 7, 1448}},      // their Persian forms
      {"1٤48/6/1", data::HijriDate{1, 6, 1448}},      // mixed
      {"١٤٤٨/١٣/١", std::nullopt},
      {"١٤٤٨/٦/١٠١", std::nullopt},
      {"1448/6/\u0661\u066A", std::nullopt},        // U+066A, just past the digits, is no digit
      {pastEnd.c_str(), std::nullopt},
      {"1448/13/1", std::nullopt},
      {"1448/6", std::nullopt},
      {"1448/6/1x", std::nullopt},
      {"", std::nullopt},
      {"1299/1/1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parseHijri(c.text);
    // Asserted before the value is read, since a refused text has no date to dereference.
    ASSERT_EQ(parsed.isOk(), c.date.has_value()) << parsed.status().message();
    if (c.date) {
      EXPECT_EQ(*parsed, *c.date);
    }
  }
  // 1 Ramadan 1445 is 2024-03-11, the official calendar's date.
  EXPECT_EQ(gregorianDay({1, 9, 1445}), std::chrono::sys_days{std::chrono::year{2024} / 3 / 11});
}

// A date box left empty (read as 0) gives no day list to print, whatever rows lack that part.
TEST(DayList, AnEmptyDateBoxIsRefused) {
  auto school = fixtureSchool();
  // This row has day 0, like the first date tried below, so a plain comparison of parts would find
  // it. The refusal must come even when a row would match.
  addLateness(*school, {"1", 1, on(1448, 7, 0), n(1), durationOf(30), ""});
  // Each date has one part empty in turn, in the order day, month, year.
  for (const data::HijriDate& date : {data::HijriDate{0, 7, 1448}, data::HijriDate{8, 0, 1448},
                                      data::HijriDate{8, 7, 0}}) {
    auto list = buildDayList(*school, data::RegisterKind::Lateness, date);
    ASSERT_FALSE(list.isOk()) << date.day << "/" << date.month << "/" << date.year;
    // Checks the kind of error as well as its text, which must mention the date boxes.
    EXPECT_EQ(list.status().kind(), mdb::ErrorKind::Explained);
    EXPECT_NE(list.status().message().find("مربعات التاريخ"), std::string::npos);
  }
}

TEST(DayList, RecordedRowsOfTheDayInArabicOrder) {
  auto school = fixtureSchool();
  addLateness(*school, {"1", 1, on(1448, 7, 8), n(1), durationOf(30), "زحام"});
  addLateness(*school, {"3", 1, on(1448, 7, 8), n(2), durationOf(65), ""});
  // A second row of the same employee on the same day, with a choice that has no wording and a
  // null duration. The list must keep it as an entry of its own.
  addLateness(*school, {"3", 2, on(1448, 7, 8), n(7), mdb::Value(), "مرة ثانية"});
  addLateness(*school, {"2", 1, on(1448, 7, 9), n(1), durationOf(10), "يوم آخر"});
  auto list = buildDayList(*school, data::RegisterKind::Lateness, {8, 7, 1448});
  ASSERT_TRUE(list) << list.status().message();
  // Employee 2's row is dated the 9th, which leaves three of the four.
  ASSERT_EQ(list->entries.size(), 3u);
  EXPECT_EQ(list->entries[0].number, "3");
  EXPECT_EQ(list->entries[0].choice, "تأخر عن الحصة");
  EXPECT_EQ(list->entries[0].minutes, "65");
  // Employee 3's two rows follow each other in serial order; the unknown choice and the null
  // duration become empty texts, while the remark is kept.
  EXPECT_EQ(list->entries[1].number, "3");
  EXPECT_EQ(list->entries[1].choice, "");
  EXPECT_EQ(list->entries[1].minutes, "");
  EXPECT_EQ(list->entries[1].text, "مرة ثانية");
  EXPECT_EQ(list->entries[2].name, "سامي خالد  ");
  EXPECT_EQ(list->entries[2].text, "زحام");
  // 65 + 30 = 95 minutes; the null duration adds nothing.
  EXPECT_EQ(list->totalTime, "1:35");

  addAbsence(*school, {"4", 1, on(1448, 7, 8), n(1), "مرض"});
  addAbsence(*school, {"1", 1, on(1448, 7, 8), n(2), ""});
  // The same day asked for the other register: the lateness rows stored above must not appear
  // among these entries.
  auto absent = buildDayList(*school, data::RegisterKind::Absence, {8, 7, 1448});
  ASSERT_TRUE(absent) << absent.status().message();
  ASSERT_EQ(absent->entries.size(), 2u);
  // Employee 4 comes first by name although number 1 is lower. Choice 1 reads as yes and counts as
  // with excuse, choice 2 as without.
  EXPECT_EQ(absent->entries[0].choice, "نعم");
  EXPECT_EQ(absent->entries[0].text, "مرض");
  EXPECT_EQ(absent->withExcuse, 1);
  EXPECT_EQ(absent->withoutExcuse, 1);
}

}  // namespace
}  // namespace reports
