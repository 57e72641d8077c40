/*
 * Checks how a refresh turns an employee table and a register table into a roster, two sorted name
 * lists, their counts and a ratio text. The roster keeps table order and includes everyone, while
 * the view splits those same people by whether a row exists for the given date. Small hand-made
 * tables pin down names, dates, counts and failures. A larger generated data set then compares the
 * single-read refresh with one query per employee, using viewOf to build the expected lists from
 * the same roster.
 */
#include "registers/roster_refresh.h"

#include <random>

#include <gtest/gtest.h>

#include "data/arabic_collator.h"
#include "registers/register_queries.h"
#include "school_fixture.h"

namespace registers::testing {
namespace {

using data::RegisterKind;
using mdb::Value;
using Names = std::vector<std::string>;

// Works on its own copy and sorts with the collator shared with the data layer, so expected lists
// can be written in any order.
Names sorted(Names names) {
  data::sortArabic(names);
  return names;
}

// Gives each test a fresh store with empty school tables, so rows added by one test cannot affect
// the counts of another.
class RosterRefreshTest : public ::testing::Test {
 protected:
  RosterRefreshTest() : school(std::make_shared<data::MemoryStore>("/s.mdb")) {
    data::tables::addSchoolTables(*school);
  }
  // A failed refresh is recorded as a test failure and yields an empty result, so the caller's
  // next comparisons run on empty lists instead of dereferencing an error.
  RosterRefreshResult run(RegisterKind kind, const DateBoxes& date = kDate) {
    auto r = RosterRefresh::run(*school, kind, date);
    EXPECT_TRUE(r.isOk()) << r.status().message();
    return r.isOk() ? *r : RosterRefreshResult{};
  }
  std::shared_ptr<data::MemoryStore> school;
};

// Of ten employees, three have a row on the date, so 7 are present and the ratio is 3 / 10 = 30.
// Employee 5 has two rows but counts once, because the question is whether a row exists and not
// how many there are.
TEST_F(RosterRefreshTest, SplitsTenEmployeesIntoPresentAndRecordedWithCounters) {
  const Names first{"يوسف", "أحمد", "محمد", "خالد", "بدر", "سعيد", "عمر", "زيد", "ياسر", "حسن"};
  for (size_t i = 0; i < first.size(); ++i)
    SchoolFixture::addEmployee(*school, Value{std::to_string(i + 1)}, Value{first[i]}, Value{"بن"}, Value{"علي"},
                               Value{"الفلاني"});
  // Recorded on the date: 2, 5, 9 (employee 5 twice). Rows on other dates and of a stranger don't count.
  for (const char* n : {"2", "5", "5", "9"}) SchoolFixture::addLateness(*school, n, 1, kDate);
  // Differs from the tested date in the day alone, and the next row in the year alone, so a
  // comparison that skipped either part would count an extra employee.
  SchoolFixture::addLateness(*school, "3", 1, {"2", "9", "1445"});
  SchoolFixture::addLateness(*school, "4", 1, {"1", "9", "1444"});
  SchoolFixture::addLateness(*school, "77", 1, kDate);
  SchoolFixture::addAbsence(*school, "1", Value{1.0}, kDate);  // the other register's table

  RosterRefreshResult r = run(RegisterKind::Lateness);
  ASSERT_EQ(r.roster.numbers.size(), 10u);
  EXPECT_EQ(r.roster.numbers[0], "1");
  EXPECT_EQ(r.roster.names[0], "يوسف بن علي الفلاني") << "roster in the table's order";
  auto full = [](const std::string& n) { return n + " بن علي الفلاني"; };
  EXPECT_EQ(r.view.recorded, sorted({full("أحمد"), full("بدر"), full("ياسر")}));
  EXPECT_EQ(r.view.present,
            sorted({full("يوسف"), full("محمد"), full("خالد"), full("سعيد"), full("عمر"), full("زيد"), full("حسن")}));
  EXPECT_EQ(r.view.present.front(), full("حسن")) << "Arabic order";
  EXPECT_EQ(r.view.presentCount, "7");
  EXPECT_EQ(r.view.recordedCount, "3");
  EXPECT_EQ(r.view.ratio, "30  %");

  // The same roster read against the absence table: one row out of ten employees gives 10, and the
  // lateness rows have no influence.
  RosterRefreshResult absence = run(RegisterKind::Absence);
  EXPECT_EQ(absence.view.recorded, Names{full("يوسف")});
  EXPECT_EQ(absence.view.ratio, "10  %");
}

// People are told apart by number, not by name. Employees 1 and 2 both read "A B  D", one through
// a null third part and the other through an empty text, yet a row for number 2 moves just that
// one person. With eight employees the ratio is 1 / 8 = 12.5, which also shows that a fraction is
// kept.
TEST_F(RosterRefreshTest, NamesakesEmptyPartsAndTheRatioText) {
  SchoolFixture::addEmployee(*school, Value{"1"}, Value{"A"}, Value{"B"}, Value{}, Value{"D"});
  SchoolFixture::addEmployee(*school, Value{"2"}, Value{"A"}, Value{"B"}, Value{""}, Value{"D"});
  SchoolFixture::addEmployee(*school, Value{"3"}, Value{"C "}, Value{}, Value{}, Value{});
  for (int i = 4; i <= 8; ++i)
    SchoolFixture::addEmployee(*school, Value{std::to_string(i)}, Value{"E" + std::to_string(i)});
  SchoolFixture::addLateness(*school, "2", 1, kDate);

  RosterRefreshResult r = run(RegisterKind::Lateness);
  EXPECT_EQ(r.roster.names[0], "A B  D");
  EXPECT_EQ(r.roster.names[2], "C    ") << "a trailing blank kept, empty parts keep their spaces";
  // The second namesake is recorded: each list shows the name once.
  EXPECT_EQ(r.view.recorded, Names{"A B  D"});
  EXPECT_EQ(std::count(r.view.present.begin(), r.view.present.end(), "A B  D"), 1);
  EXPECT_EQ(r.view.presentCount, "7");
  EXPECT_EQ(r.view.ratio, "12.5  %");

  // With the first namesake recorded too, the name appears twice in one list and not at all in the
  // other: duplicates are kept, giving 6 and 2.
  SchoolFixture::addLateness(*school, "1", 1, kDate);
  r = run(RegisterKind::Lateness);
  EXPECT_EQ(r.view.recorded, (Names{"A B  D", "A B  D"}));
  EXPECT_EQ(std::count(r.view.present.begin(), r.view.present.end(), "A B  D"), 0);
  EXPECT_EQ(r.view.presentCount, "6");
  EXPECT_EQ(r.view.recordedCount, "2");
}

TEST_F(RosterRefreshTest, EmptyAndNonNumericDateBoxesStandForZero) {
  SchoolFixture::addEmployee(*school, Value{"1"}, Value{"a"});
  SchoolFixture::addEmployee(*school, Value{"2"}, Value{"b"});
  SchoolFixture::addEmployee(*school, Value{"3"}, Value{"c"});
  SchoolFixture::addLateness(*school, "1", 1, {"", "9", "1445"});  // day unwritten: the default 0
  SchoolFixture::addLateness(*school, "2", 1, {"05", "9", "1445"});
  SchoolFixture::addLateness(*school, "3", 1, {"0", "0", "0"});
  struct Case {
    DateBoxes date;
    Names recorded;
  };
  // A box is read as its leading number, with 0 when there is none: "x" and "" give 0, " 5" and
  // "05" give 5, "1445abc" gives 1445. Three empty boxes match the 0/0/0 row but not the row with
  // day 0 in month 9, so the zero applies to each part separately.
  const Case cases[] = {
      {{"", "9", "1445"}, {"a   "}},  {{"0", "9", "1445"}, {"a   "}},    {{"x", "9", "1445"}, {"a   "}},
      {{"5", "9", "1445"}, {"b   "}}, {{"05", "09", "01445"}, {"b   "}}, {{" 5", "9", "1445abc"}, {"b   "}},
      {{"", "", ""}, {"c   "}},       {{"6", "9", "1445"}, {}},
  };
  for (const Case& c : cases) {
    RosterRefreshResult r = run(RegisterKind::Lateness, c.date);
    EXPECT_EQ(r.view.recorded, c.recorded) << c.date.day << "/" << c.date.month << "/" << c.date.year;
    // Whatever the date, each of the three employees must be in exactly one list.
    EXPECT_EQ(r.view.present.size() + r.view.recorded.size(), 3u);
  }
}

// With no employees the ratio has a zero denominator; the text must still be a plain 0.
TEST_F(RosterRefreshTest, NoEmployeesGivesZeroCountersAndAZeroRatio) {
  RosterRefreshResult r = run(RegisterKind::Absence);
  EXPECT_TRUE(r.view.present.empty());
  EXPECT_TRUE(r.view.recorded.empty());
  EXPECT_EQ(r.view.presentCount, "0");
  EXPECT_EQ(r.view.recordedCount, "0");
  EXPECT_EQ(r.view.ratio, "0  %");
}

// The store has the employee table but no register table. The refresh must fail and name the
// absent table, not report everybody as present.
TEST_F(RosterRefreshTest, AMissingTableIsAnError) {
  auto bare = std::make_shared<data::MemoryStore>("/bare.mdb");
  bare->addTable(data::tables::kEmployees, {{"numberh"}, {"name1"}, {"name2"}, {"name3"}, {"name4"}});
  auto r = RosterRefresh::run(*bare, RegisterKind::Lateness, kDate);
  ASSERT_FALSE(r.isOk());
  EXPECT_NE(r.status().message().find("em_takhir"), std::string::npos);
}

// The refresh reads the table once; what it finds must be what one query per employee finds,
// whatever the types of the number fields, for numbers written with or without leading zeros.
TEST(RosterRefreshEquivalence, OneReadFindsWhatOneQueryPerEmployeeFinds) {
  using mdb::ColumnType;
  // The first type is the employee table's number field, the second the register's. Mixed pairs
  // matter because a text "07" and a numeric 7 may compare differently from two texts.
  const std::vector<std::pair<ColumnType, ColumnType>> typePairs{{ColumnType::Text, ColumnType::Text},
                                                                 {ColumnType::Long, ColumnType::Text},
                                                                 {ColumnType::Text, ColumnType::Long},
                                                                 {ColumnType::Long, ColumnType::Double}};
  // A fixed seed makes the rows the same on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  for (auto [employeeType, registerType] : typePairs) {
    data::tables::SchoolTableTypes types;
    types.employeeNumber = employeeType;
    types.registerNumber = registerType;
    data::MemoryStore school("/eq.mdb");
    data::tables::addSchoolTables(school, types);
    // Puts a leading zero on about a third of the numbers. It is used for Text fields; numeric
    // ones get plain digits.
    auto numberText = [&](int n) { return (random() % 3 == 0 ? "0" : "") + std::to_string(n); };
    for (int i = 1; i <= 60; ++i) {
      Value number = employeeType == ColumnType::Text ? Value{numberText(i)} : Value{std::to_string(i)};
      // Sixty employees share forty names: 1 and 41 are both "n1", which brings namesakes into the
      // comparison.
      SchoolFixture::addEmployee(school, number, Value{"n" + std::to_string(i % 40)});
    }
    for (int k = 0; k < 200; ++k) {
      // Numbers run from 1 to 70, so 61 to 70 are rows of people missing from the employee table.
      int n = static_cast<int>(random() % 70) + 1;
      DateBoxes date{std::to_string(random() % 3), "9", "1445"};
      SchoolFixture::addLateness(school, registerType == ColumnType::Text ? numberText(n) : std::to_string(n), 1, date);
    }
    for (const char* day : {"0", "1", "2", ""}) {
      DateBoxes date{day, "9", "1445"};
      auto once = RosterRefresh::run(school, RegisterKind::Lateness, date);
      ASSERT_TRUE(once.isOk()) << once.status().message();
      std::vector<bool> perEmployee;
      // The flags are matched to the roster by position, so they must be pushed in roster order,
      // one for each number.
      for (const std::string& number : once->roster.numbers) {
        auto rows = school.select(dayRowsQuery(data::traitsOf(RegisterKind::Lateness), number, date));
        ASSERT_TRUE(rows.isOk());
        perEmployee.push_back(!rows->rows.empty());
      }
      RosterView expected = RosterRefresh::viewOf(once->roster, perEmployee);
      EXPECT_EQ(once->view.recorded, expected.recorded)
          << int(employeeType) << "/" << int(registerType) << " day " << day;
      EXPECT_EQ(once->view.present, expected.present);
      // Guards against a hollow pass in which both ways find nothing and two empty lists compare
      // equal.
      EXPECT_GT(expected.recorded.size(), 0u);
    }
  }
}

}  // namespace
}  // namespace registers::testing
