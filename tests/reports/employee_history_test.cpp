// The history's rows, cells and totals, built from small schools in memory.
#include "reports/employee_history.h"

#include <gtest/gtest.h>

#include "data/duration.h"
#include "history_school.h"
#include "reports/absence_history.h"
#include "reports/lateness_history.h"

namespace reports {
namespace {

using data::RegisterKind;
using reports_test::AbsenceRow;
using reports_test::addAbsence;
using reports_test::addLateness;
using reports_test::durationOf;
using reports_test::LatenessRow;
using reports_test::makeSchool;
using Cells = std::vector<std::string>;

const char* kStart = "تأخر في بداية الدوام";
const char* kLesson = "تأخر عن الحصة";

// Names and numbers pair up by position: أحمد علي is number 7 and بكر سعد is 12. Both builders
// share this roster, so the number given to a row below decides whose history it lands in.
EmployeeHistory lateness() { return EmployeeHistory(RegisterKind::Lateness, {"أحمد علي", "بكر سعد"}, {"7", "12"}); }
EmployeeHistory absence() { return EmployeeHistory(RegisterKind::Absence, {"أحمد علي", "بكر سعد"}, {"7", "12"}); }

TEST(LatenessHistory, OneRowFillsEveryColumn) {
  auto school = makeSchool("s.mdb");
  // The values differ from one another, so a cell put in the wrong column shows up.
  addLateness(*school, {"7", 1, {int16_t{1430}, int16_t{5}, int16_t{12}}, int16_t{2}, durationOf(45), "زحام"});

  HistoryGrid grid = lateness().build(school.get(), "أحمد علي");

  ASSERT_TRUE(grid.skipped.isOk()) << grid.skipped.message();
  ASSERT_EQ(grid.rows.size(), 1u);
  EXPECT_EQ(grid.rows[0], (Cells{"1", "1430/5/12", kLesson, "45", "زحام"}));
  EXPECT_EQ(grid.totals, (Cells{"0:45"}));
  ASSERT_TRUE(grid.scroll.has_value());
  // The range runs to (rows - 1) * 255, so a single row leaves nothing to scroll.
  EXPECT_EQ(*grid.scroll, (ScrollRange{0, 0, 255, 255}));
}

// Rows come in the store's order (here the reverse of their serials), only the selected
// employee's, and the scroll range reaches the last row also past the 16-bit limit at 129 rows.
TEST(LatenessHistory, EveryRowOfTheEmployeeInStoreOrder) {
  struct Case {
    int rows;
    int scrollMax;
  };
  // scrollMax is (rows - 1) * 255, so 20 rows give 19 * 255 = 4845. 129 rows give 32640, still
  // below 32767, and 130 give 32895, the first range that no longer fits a signed 16-bit number.
  for (Case c : {Case{1, 0}, Case{20, 4845}, Case{129, 32640}, Case{130, 32895}, Case{300, 76245}}) {
    SCOPED_TRACE(c.rows);
    auto school = makeSchool("s.mdb");
    for (int i = c.rows; i >= 1; --i) {
      addLateness(*school, {"7", double(i), {}, int16_t{1}, durationOf(1), ""});
      // Another employee, and a number that only starts like the selected one.
      addLateness(*school, {"12", double(i), {}, int16_t{1}, durationOf(5), ""});
      // These rows last five minutes against the selected employee's one, so a stray row would
      // spoil the total as well as the row count.
      addLateness(*school, {"70", double(i), {}, int16_t{1}, durationOf(5), ""});
    }
    HistoryGrid grid = lateness().build(school.get(), "أحمد علي");
    ASSERT_EQ(grid.rows.size(), size_t(c.rows));
    // The serials were appended from c.rows down to 1, so row i carries c.rows - i; sorting the
    // rows by serial would break this.
    for (int i = 0; i < c.rows; ++i) ASSERT_EQ(grid.rows[i][lateness::Serial], std::to_string(c.rows - i));
    EXPECT_EQ(grid.scroll->maximum, c.scrollMax);
    EXPECT_EQ(grid.scroll->singleStep, 255);
    EXPECT_EQ(grid.scroll->pageStep, 255);
    // One minute a row: the total counts every row, also those out of view.
    EXPECT_EQ(grid.totals[0], std::to_string(c.rows / 60) + ":" + std::to_string(c.rows % 60));
  }
}

// Each case stores its durations as rows of one employee and checks three forms of them: the
// minutes of every row, the total in the window and the total on paper. The two totals differ only
// where the minute part is below ten: 300 + 300 = 600 minutes is 10:0 in the window and 10:00 on
// paper.
TEST(LatenessHistory, DurationsAndTotals) {
  struct Case {
    const char* what;
    std::vector<mdb::Value> almodah;
    Cells minuteCells;
    std::string total;       // as the window shows it
    std::string paperTotal;  // as paper and CSV write it
  };
  const std::vector<Case> cases = {
      {"45 minutes", {durationOf(45)}, {"45"}, "0:45", "0:45"},
      {"1 h 5 min without a leading zero", {durationOf(65)}, {"65"}, "1:5", "1:05"},
      {"2 hours", {durationOf(120)}, {"120"}, "2:0", "2:00"},
      {"seconds play no part", {std::string("01:05:50 ص01/01/1900")}, {"65"}, "1:5", "1:05"},
      {"30 and 45", {durationOf(30), durationOf(45)}, {"30", "45"}, "1:15", "1:15"},
      {"all zero", {durationOf(0), durationOf(0)}, {"0", "0"}, "0:0", "0:00"},
      {"ten hours", {durationOf(300), durationOf(300)}, {"300", "300"}, "10:0", "10:00"},
      // An unreadable duration shows nothing and adds nothing, whatever the row before held.
      {"unreadable",
       {durationOf(30), mdb::Value{}, std::string("غير معروف"), durationOf(45)},
       {"30", "", "", "45"},
       "1:15",
       "1:15"},
      {"unreadable first", {std::string(""), durationOf(20)}, {"", "20"}, "0:20", "0:20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto school = makeSchool("s.mdb");
    double serial = 1;
    for (const mdb::Value& d : c.almodah) addLateness(*school, {"12", serial++, {}, int16_t{1}, d, ""});
    HistoryGrid grid = lateness().build(school.get(), "بكر سعد");
    ASSERT_EQ(grid.rows.size(), c.minuteCells.size());
    for (size_t i = 0; i < grid.rows.size(); ++i) EXPECT_EQ(grid.rows[i][lateness::Minutes], c.minuteCells[i]);
    EXPECT_EQ(grid.totals, Cells{c.total});
    EXPECT_EQ(lateness::paperTime(grid.totals[0]), c.paperTotal);
  }
  // Anything that is not a window total passes through (an absence count, an empty cell).
  for (const char* other : {"3", "", "1:5x", ":5", "1:"}) EXPECT_EQ(lateness::paperTime(other), other);
}

// Here the duration column is a DateTime, so the values go through encodeDuration for that type
// instead of durationOf. 45 + 65 + 120 = 230 minutes, which is 3 hours and 50 minutes.
TEST(LatenessHistory, DurationsKeptAsDateTime) {
  auto school = makeSchool("s.mdb", mdb::ColumnType::DateTime);
  for (int minutes : {45, 65, 120}) {
    auto stored = data::encodeDuration(minutes, mdb::ColumnType::DateTime);
    ASSERT_TRUE(stored.isOk());
    addLateness(*school, {"7", 1, {}, int16_t{1}, *stored, ""});
  }
  HistoryGrid grid = lateness().build(school.get(), "أحمد علي");
  ASSERT_EQ(grid.rows.size(), 3u);
  EXPECT_EQ(grid.rows[0][lateness::Minutes], "45");
  EXPECT_EQ(grid.rows[1][lateness::Minutes], "65");
  EXPECT_EQ(grid.rows[2][lateness::Minutes], "120");
  EXPECT_EQ(grid.totals, Cells{"3:50"});
}

// Kinds 1 and 2 have a text. 3, 0 and null leave the cell empty but keep the row, so five rows of
// 10 minutes total 0:50.
TEST(LatenessHistory, KindTextsAndOutsideTheList) {
  auto school = makeSchool("s.mdb");
  for (mdb::Value alnow :
       {mdb::Value{int16_t{1}}, mdb::Value{int16_t{2}}, mdb::Value{int16_t{3}}, mdb::Value{int16_t{0}}, mdb::Value{}})
    addLateness(*school, {"7", 1, {}, alnow, durationOf(10), ""});
  HistoryGrid grid = lateness().build(school.get(), "أحمد علي");
  ASSERT_EQ(grid.rows.size(), 5u);
  EXPECT_EQ(grid.rows[0][lateness::Kind], kStart);
  EXPECT_EQ(grid.rows[1][lateness::Kind], kLesson);
  for (size_t i = 2; i < 5; ++i) EXPECT_EQ(grid.rows[i][lateness::Kind], "") << i;
  // Rows without a kind still count their minutes.
  EXPECT_EQ(grid.totals, Cells{"0:50"});
}

// A date shows as year/month/day with both slashes kept, so a null part leaves a gap and the other
// parts stay in their places.
TEST(HistoryDates, NullPartsKeepTheirSlashes) {
  struct Case {
    reports_test::DatePart date;
    const char* shown;
  };
  const mdb::Value none;
  const std::vector<Case> cases = {
      {{int16_t{1430}, int16_t{5}, int16_t{12}}, "1430/5/12"},
      {{int16_t{1430}, none, int16_t{12}}, "1430//12"},
      {{int16_t{1430}, int16_t{9}, none}, "1430/9/"},
      {{none, int16_t{9}, int16_t{3}}, "/9/3"},
      {{none, none, none}, "//"},
  };
  // One school serves both registers. Rows are appended in the order of the cases and come back in
  // it, which is why a row's index also picks its expected date.
  auto school = makeSchool("s.mdb");
  for (const Case& c : cases) {
    addLateness(*school, {"7", 1, c.date, int16_t{1}, durationOf(1), ""});
    addAbsence(*school, {"7", 1, c.date, int16_t{1}, ""});
  }
  HistoryGrid late = lateness().build(school.get(), "أحمد علي");
  HistoryGrid absent = absence().build(school.get(), "أحمد علي");
  ASSERT_EQ(late.rows.size(), cases.size());
  ASSERT_EQ(absent.rows.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(late.rows[i][lateness::Date], cases[i].shown);
    EXPECT_EQ(absent.rows[i][absence::Date], cases[i].shown);
  }
}

// Excuse 1 reads نعم and counts in the first total, 2 reads لا and counts in the second; 3 and
// null show nothing and count only in the third. So 1, 2, 1, 3 and null give 2, 1 and 5.
TEST(AbsenceHistory, RowsAndCountsFromTheExcuseCells) {
  auto school = makeSchool("s.mdb");
  addAbsence(*school, {"12", 1, {int16_t{1430}, int16_t{9}, int16_t{3}}, int16_t{1}, "مريض"});
  addAbsence(*school, {"12", 2, {}, int16_t{2}, ""});
  addAbsence(*school, {"12", 3, {}, int16_t{1}, ""});
  addAbsence(*school, {"12", 4, {}, int16_t{3}, ""});
  addAbsence(*school, {"12", 5, {}, mdb::Value{}, ""});
  // Excused as well, so counting this other employee by mistake would turn the first total into 3.
  addAbsence(*school, {"7", 1, {}, int16_t{1}, ""});

  HistoryGrid grid = absence().build(school.get(), "بكر سعد");

  ASSERT_EQ(grid.rows.size(), 5u);
  EXPECT_EQ(grid.rows[0], (Cells{"1", "1430/9/3", "نعم", "مريض"}));
  EXPECT_EQ(grid.rows[1][absence::Excuse], "لا");
  EXPECT_EQ(grid.rows[3][absence::Excuse], "");
  EXPECT_EQ(grid.rows[4][absence::Excuse], "");
  // Two with excuse, one without, and the two without an answer only in the whole.
  EXPECT_EQ(grid.totals, (Cells{"2", "1", "5"}));
  EXPECT_EQ(*grid.scroll, (ScrollRange{0, 1020, 255, 255}));
}

// Both tables hold rows, but of the other employee, so the empty grid comes from the choice of
// employee. Finding none is no failure, and skipped stays ok. The total 0 also differs from the
// 0:0 that rows of zero length give.
TEST(EmployeeHistory, NoRowsLeavesTotalsAtZeroAndTheScrollBarAlone) {
  auto school = makeSchool("s.mdb");
  addLateness(*school, {"12", 1, {}, int16_t{1}, durationOf(0), ""});
  addAbsence(*school, {"12", 1, {}, int16_t{1}, ""});

  HistoryGrid late = lateness().build(school.get(), "أحمد علي");
  EXPECT_TRUE(late.skipped.isOk());
  EXPECT_TRUE(late.rows.empty());
  EXPECT_EQ(late.totals, Cells{"0"});  // no colon: no rows were summed
  EXPECT_FALSE(late.scroll.has_value());

  HistoryGrid absent = absence().build(school.get(), "أحمد علي");
  EXPECT_TRUE(absent.rows.empty());
  EXPECT_EQ(absent.totals, (Cells{"0", "0", "0"}));
  EXPECT_FALSE(absent.scroll.has_value());
}

TEST(EmployeeHistory, NamesakesShowTheFirstInTheRoster) {
  EmployeeHistory history(RegisterKind::Absence, {"سالم", "خالد", "سالم"}, {"3", "4", "5"});
  EXPECT_EQ(history.employeeNumber("سالم"), "3");
  EXPECT_EQ(history.employeeNumber("خالد"), "4");
  EXPECT_EQ(history.employeeNumber("سالم "), std::nullopt);  // exact: a trailing blank differs

  auto school = makeSchool("s.mdb");
  // The later namesake's row is stored first, so a lookup that took number 5, or both numbers,
  // would show الثاني.
  addAbsence(*school, {"5", 1, {}, int16_t{2}, "الثاني"});
  addAbsence(*school, {"3", 1, {}, int16_t{1}, "الأول"});
  HistoryGrid grid = history.build(school.get(), "سالم");
  ASSERT_EQ(grid.rows.size(), 1u);
  EXPECT_EQ(grid.rows[0][absence::Remarks], "الأول");
}

TEST(EmployeeHistory, ThreeRowsAfterTenCoverOnlyTheThree) {
  auto school = makeSchool("s.mdb");
  for (int i = 1; i <= 10; ++i) addAbsence(*school, {"7", double(i), {}, int16_t{1}, ""});
  for (int i = 1; i <= 3; ++i) addAbsence(*school, {"12", double(i), {}, int16_t{2}, ""});
  // One history object builds both grids, ten rows and then three, so anything kept over from the
  // first call would show in the rows, the totals or the range, which is (3 - 1) * 255 = 510.
  EmployeeHistory history = absence();
  EXPECT_EQ(history.build(school.get(), "أحمد علي").rows.size(), 10u);
  HistoryGrid grid = history.build(school.get(), "بكر سعد");
  ASSERT_EQ(grid.rows.size(), 3u);
  EXPECT_EQ(grid.totals, (Cells{"0", "3", "3"}));
  EXPECT_EQ(grid.scroll->maximum, 510);
}

// A failing step leaves an empty grid with the totals at "0" and says what failed, rather than
// showing another employee's rows.
TEST(EmployeeHistory, FailuresGiveAnEmptyGridAndSaySo) {
  auto school = makeSchool("s.mdb");
  addLateness(*school, {"7", 1, {}, int16_t{1}, durationOf(30), ""});

  HistoryGrid unknown = lateness().build(school.get(), "غير موجود");
  EXPECT_FALSE(unknown.skipped.isOk());
  EXPECT_TRUE(unknown.rows.empty());
  EXPECT_EQ(unknown.totals, Cells{"0"});

  // Two names but one number: the second name is in the roster, yet its position has no number, so
  // the answer is nullopt rather than a read past the end.
  EmployeeHistory shortNumbers(RegisterKind::Lateness, {"أحمد علي", "بكر سعد"}, {"7"});
  EXPECT_EQ(shortNumbers.employeeNumber("بكر سعد"), std::nullopt);

  // A null store is accepted and reported through skipped, like the other failures.
  HistoryGrid noDatabase = lateness().build(nullptr, "أحمد علي");
  EXPECT_FALSE(noDatabase.skipped.isOk());
  EXPECT_TRUE(noDatabase.rows.empty());

  // Kept last because selects of this table fail from here on. The cause has to reach skipped as
  // an Io error, not as a general failure.
  school->failSelectsOf("em_takhir");
  HistoryGrid refused = lateness().build(school.get(), "أحمد علي");
  EXPECT_EQ(refused.skipped.code(), mdb::ErrorCode::Io);
  EXPECT_TRUE(refused.rows.empty());
  EXPECT_EQ(refused.totals, Cells{"0"});
}

// Serials are passed in as doubles; the cells must show 3 and 40 with no decimal point or
// fraction.
TEST(EmployeeHistory, SerialsShowAsWholeNumbers) {
  auto school = makeSchool("s.mdb");
  addLateness(*school, {"7", 3, {}, int16_t{1}, durationOf(1), ""});
  addLateness(*school, {"7", 40, {}, int16_t{1}, durationOf(1), ""});
  HistoryGrid grid = lateness().build(school.get(), "أحمد علي");
  ASSERT_EQ(grid.rows.size(), 2u);
  EXPECT_EQ(grid.rows[0][lateness::Serial], "3");
  EXPECT_EQ(grid.rows[1][lateness::Serial], "40");
}

}  // namespace
}  // namespace reports
