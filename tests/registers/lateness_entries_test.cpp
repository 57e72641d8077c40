/*
 * Runs a lateness register session against an in-memory school store and checks both what the
 * session shows and what it leaves in the tables. Tests plant employees and lateness rows straight
 * into the store, drive add, remove, refresh or details with display names, then read the rows
 * back from that same store. A click counts as one unit: it either writes its rows with their
 * serials or, on a failure, leaves the table as it was. The session identifies people by name
 * only, so several tests pin down which of two namesakes a click reaches.
 */
#include <gtest/gtest.h>

#include "data/duration.h"
#include "data/text_rules.h"
#include "school_fixture.h"

namespace registers::testing {
namespace {

using data::RegisterKind;
using mdb::Value;
using Names = std::vector<std::string>;
namespace t = data::tables;

// Each test gets a school with four employees and no lateness rows. The session reaches the same
// store through the fixture's opener, so rows planted through `school` are visible to it even
// after it has opened.
class LatenessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    school = fx.addSchool("7", "مدرسة", "1445/1446");
    SchoolFixture::addEmployee(*school, Value{"10"}, Value{"سالم"});
    SchoolFixture::addEmployee(*school, Value{"11"}, Value{"ماجد"});
    SchoolFixture::addEmployee(*school, Value{"12"}, Value{"نادر"});
    SchoolFixture::addEmployee(*school, Value{"13"}, Value{"فهد"});
  }
  // Index 0 selects the only school that SetUp adds. The date decides which lateness rows count as
  // recorded in the first view.
  std::unique_ptr<RegisterSession> open(const DateBoxes& date = kDate) {
    return fx.session(RegisterKind::Lateness, 0, date);
  }
  // The roster shows a name with three spaces after it, and ticked names must be passed in that
  // same form, so the stored "سالم" needs this suffix here.
  static std::string name(const char* first) { return std::string(first) + "   "; }
  // A failed select gives -1 rather than 0, so a check for an empty table cannot pass because the
  // read failed.
  int rowCount() {
    auto r = school->select({t::kLateness, {}, {}});
    return r.isOk() ? static_cast<int>(r->rows.size()) : -1;
  }

  SchoolFixture fx;
  std::shared_ptr<data::MemoryStore> school;
};

TEST_F(LatenessTest, AddWritesOneRowPerTickedEmployeeAndMovesThemToTheLateList) {
  auto s = open();
  // The first field is the zero-based choice; the two last are the hour and minute boxes, left
  // empty here so that the add fills them with "00".
  EntryInput input{1, "زحمة السير", "", ""};
  auto added = s->add({name("سالم"), name("نادر"), name("فهد")}, kDate, input);
  ASSERT_TRUE(added.isOk()) << added.status().message();
  EXPECT_EQ(added->rowsWritten, 3);
  EXPECT_EQ(added->hoursBox, "00");
  EXPECT_EQ(added->minutesBox, "00");
  EXPECT_EQ(added->view.present, Names{name("ماجد")});
  EXPECT_EQ(added->view.recordedCount, "3");
  // Three recorded out of four employees is 75 percent; the two spaces before the sign are part of
  // the expected text.
  EXPECT_EQ(added->view.ratio, "75  %");
  for (const char* number : {"10", "12", "13"}) {
    data::RowSet row = SchoolFixture::rows(*school, t::kLateness, number);
    ASSERT_EQ(row.rows.size(), 1u) << number;
    EXPECT_EQ(row.at(0, "numberh"), Value{std::string(number)});
    EXPECT_EQ(row.at(0, "mosalsal"), Value{1.0});
    EXPECT_EQ(row.at(0, "date1_d"), Value{int16_t{1}});
    EXPECT_EQ(row.at(0, "date1_m"), Value{int16_t{9}});
    EXPECT_EQ(row.at(0, "date1_y"), Value{int16_t{1445}});
    // The stored kind is the choice plus one, so choice 1 is written as 2.
    EXPECT_EQ(row.at(0, "alnow"), Value{int16_t{2}});
    EXPECT_EQ(row.at(0, "alsabab"), Value{"زحمة السير"});
    EXPECT_EQ(row.at(0, "aamderasi"), Value{"1445/1446"});
    EXPECT_EQ(data::minutesOfDay(row.at(0, "almodah")), 0) << "empty boxes are written as 0 h 0 min";
  }
}

TEST_F(LatenessTest, SerialIsTheEmployeesRowCountPlusOneWhateverTheDates) {
  // Puts rows 1 to 3 on days 11, 12 and 13 of month 8, none of them on the date being added. The
  // next serial is still 3 + 1 = 4, because the count ignores the date.
  for (double serial : {1.0, 2.0, 3.0})
    SchoolFixture::addLateness(*school, "11", serial, {std::to_string(int(serial) + 10), "8", "1445"});
  auto s = open();
  auto added = s->add({name("ماجد")}, kDate, {0, "", "0", "20"});
  ASSERT_TRUE(added.isOk()) << added.status().message();
  EXPECT_EQ(SchoolFixture::serials(*school, t::kLateness, "11"), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(added->hoursBox, "0");
  EXPECT_EQ(added->minutesBox, "20") << "boxes that were not empty keep their texts";
}

// A ticked name carries no employee number, so both ticks resolve to employee 10, the first in the
// roster. The second tick must count the row written by the first within the same click, which
// gives serials 1 and 2.
TEST_F(LatenessTest, NamesakesAddToTheFirstOneEvenTwice) {
  SchoolFixture::addEmployee(*school, Value{"20"}, Value{"سالم"});  // a namesake of employee 10
  auto s = open();
  EXPECT_EQ(std::count(s->view().present.begin(), s->view().present.end(), name("سالم")), 2);
  auto added = s->add({name("سالم"), name("سالم")}, kDate, {0, "", "", ""});
  ASSERT_TRUE(added.isOk());
  EXPECT_EQ(SchoolFixture::serials(*school, t::kLateness, "10"), (std::vector<double>{1, 2}));
  EXPECT_TRUE(SchoolFixture::rows(*school, t::kLateness, "20").rows.empty());
  // Employee 10 is recorded; its namesake 20 stays present.
  EXPECT_EQ(added->view.recorded, Names{name("سالم")});
  EXPECT_EQ(std::count(added->view.present.begin(), added->view.present.end(), name("سالم")), 1);
}

TEST_F(LatenessTest, DateBoxesAreWrittenAsTypedAndAnEmptyOneIsLeftUnwritten) {
  auto s = open({"05", "9", "1445"});
  ASSERT_TRUE(s->add({name("سالم")}, {"05", "9", "1445"}, {0, "", "", ""}).isOk());
  EXPECT_EQ(SchoolFixture::rows(*school, t::kLateness, "10").at(0, "date1_d"), Value{int16_t{5}});
  // The box text "05" is stored as the number 5, so a screen date typed as "5" finds the same row.
  EXPECT_EQ(s->refresh({"5", "9", "1445"})->recorded, Names{name("سالم")});

  // A school whose unwritten day is null instead of 0.
  data::tables::SchoolTableTypes nullDays;
  nullDays.datePartDefault = Value{};
  // Adding the tables again replaces the earlier ones and their rows, which is why employee 10 has
  // to be added once more and is the only one present at the end.
  data::tables::addSchoolTables(*school, nullDays);
  SchoolFixture::addEmployee(*school, Value{"10"}, Value{"سالم"});
  auto added = s->add({name("سالم")}, {"", "9", "1445"}, {0, "", "", ""});
  ASSERT_TRUE(added.isOk()) << added.status().message();
  EXPECT_TRUE(mdb::isNull(SchoolFixture::rows(*school, t::kLateness, "10").at(0, "date1_d")));
  EXPECT_EQ(added->rowsWritten, 1);
  EXPECT_TRUE(added->view.recorded.empty()) << "the row does not match the date on screen";
  EXPECT_EQ(added->view.present, Names{name("سالم")});
}

TEST_F(LatenessTest, NothingTickedWritesNothingButRefreshes) {
  auto s = open();
  SchoolFixture::addLateness(*school, "13", 1, kDate);  // written by someone else meanwhile
  // Taken after the planted row, so that only writes made by the two empty clicks could change the
  // count.
  int writes = school->writeCount();
  auto added = s->add({}, kDate, {0, "", "", ""});
  ASSERT_TRUE(added.isOk());
  EXPECT_EQ(school->writeCount(), writes);
  EXPECT_EQ(added->hoursBox, "") << "boxes are only filled when a row is written";
  EXPECT_EQ(added->view.recorded, Names{name("فهد")});
  auto removed = s->remove({}, kDate);
  ASSERT_TRUE(removed.isOk());
  EXPECT_EQ(removed->rowsRemoved, 0);
  EXPECT_EQ(school->writeCount(), writes);
}

TEST_F(LatenessTest, DurationsReadBackInTheDetailsForBothFieldTypes) {
  struct Case {
    const char* hours;
    const char* minutes;
    const char* shownHours;
    const char* shownMinutes;
  };
  // Boxes are stored as one length of time and split again on reading: 0 h 75 min comes back as 1
  // and 15, "05" as "5", and empty boxes as 0 and 0.
  const Case cases[] = {{"1", "30", "1", "30"}, {"0", "75", "1", "15"},   {"0", "5", "0", "5"},
                        {"", "", "0", "0"},     {"23", "59", "23", "59"}, {"05", "", "5", "0"}};
  for (auto durationType : {mdb::ColumnType::Text, mdb::ColumnType::DateTime}) {
    SchoolFixture fresh;
    data::tables::SchoolTableTypes types;
    types.duration = durationType;
    auto db = fresh.addSchool("1", "s", "1445", types);
    for (int i = 0; i < 6; ++i)
      SchoolFixture::addEmployee(*db, Value{std::to_string(i)}, Value{"e" + std::to_string(i)});
    auto s = fresh.session(RegisterKind::Lateness);
    int i = 0;
    for (const Case& c : cases) {
      // Each case uses its own employee, e0 to e5, so that details finds exactly one row for the
      // name and date.
      std::string who = "e" + std::to_string(i++) + "   ";
      auto added = s->add({who}, kDate, {0, "", c.hours, c.minutes});
      ASSERT_TRUE(added.isOk()) << added.status().message();
      DetailsView d = s->details(who, kDate);
      EXPECT_EQ(d.hoursBox, c.shownHours) << c.hours << ":" << c.minutes << " type " << int(durationType);
      EXPECT_EQ(d.minutesBox, c.shownMinutes) << c.hours << ":" << c.minutes;
    }
  }
}

// A duration must stay below 1440 minutes: 24:00 and 23:60 both come to exactly 1440 and are
// refused, while 23:59 is accepted in the test above. Two names are ticked, and the unchanged
// write count shows that the check comes before the first employee's row.
TEST_F(LatenessTest, ADurationOfADayOrABoxThatIsNoNumberIsRefusedBeforeAnyWrite) {
  auto s = open();
  int writes = school->writeCount();
  for (auto [h, m] : {std::pair{"24", "00"}, {"23", "60"}, {"99", "99"}, {"1a", "0"}, {"0", "-"}}) {
    auto added = s->add({name("سالم"), name("ماجد")}, kDate, {0, "", h, m});
    ASSERT_FALSE(added.isOk()) << h << ":" << m;
    EXPECT_EQ(added.status().code(), mdb::ErrorCode::InvalidArgument);
    EXPECT_FALSE(school->inTransaction());
  }
  EXPECT_EQ(school->writeCount(), writes);
  EXPECT_EQ(rowCount(), 0);
}

TEST_F(LatenessTest, ASerialPast32767RollsTheWholeClickBack) {
  // With 32767 rows the next serial would be 32768, one more than a signed 16-bit integer can
  // hold. Their date lies far from the one on screen, so employee 12 is still present and can be
  // ticked.
  for (int i = 1; i <= 32767; ++i) SchoolFixture::addLateness(*school, "12", i, {"1", "1", "1400"});
  auto s = open();
  int before = rowCount();
  // سالم (10) comes first in the click and would be written; then نادر (12) needs serial 32768.
  auto added = s->add({name("سالم"), name("نادر")}, kDate, {0, "", "", ""});
  ASSERT_FALSE(added.isOk());
  EXPECT_EQ(added.status().code(), mdb::ErrorCode::Refused);
  EXPECT_NE(added.status().message().find("32767"), std::string::npos);
  EXPECT_NE(added.status().message().find(fx.pathOf("7")), std::string::npos) << "names the file";
  EXPECT_EQ(rowCount(), before);
  EXPECT_TRUE(SchoolFixture::rows(*school, t::kLateness, "10").rows.empty());
}

TEST_F(LatenessTest, AFailingWriteRollsTheWholeClickBackAndNamesTheFile) {
  auto s = open();
  // The count starts at this call, so two writes of the click succeed before the third fails, and
  // those two must be undone.
  school->failWriteNumber(3);
  auto added = s->add({name("سالم"), name("ماجد"), name("نادر")}, kDate, {0, "سبب", "1", "0"});
  ASSERT_FALSE(added.isOk());
  EXPECT_EQ(added.status().code(), mdb::ErrorCode::Io);
  EXPECT_NE(added.status().message().find(fx.pathOf("7")), std::string::npos);
  EXPECT_EQ(rowCount(), 0);
  EXPECT_FALSE(school->inTransaction());
  // The next click works and finds the serials as before the failed one.
  ASSERT_TRUE(s->add({name("ماجد")}, kDate, {0, "", "1", "0"}).isOk());
  EXPECT_EQ(SchoolFixture::serials(*school, t::kLateness, "11"), std::vector<double>{1});
}

// Deleting serial 2 leaves a gap between 1 and 3, which is closed by turning 3 into 2. Only the
// rows of the employee concerned are renumbered; employee 12 keeps serial 1.
TEST_F(LatenessTest, RemoveDeletesTheRowForTheDateAndRenumbersTheRest) {
  SchoolFixture::addLateness(*school, "11", 1, {"1", "8", "1445"});
  SchoolFixture::addLateness(*school, "11", 2, kDate);
  SchoolFixture::addLateness(*school, "11", 3, {"3", "9", "1445"});
  SchoolFixture::addLateness(*school, "12", 1, kDate);
  auto s = open();
  EXPECT_EQ(s->view().recorded, (Names{name("ماجد"), name("نادر")}));
  auto removed = s->remove({name("ماجد")}, kDate);
  ASSERT_TRUE(removed.isOk()) << removed.status().message();
  EXPECT_EQ(removed->rowsRemoved, 1);
  EXPECT_EQ(SchoolFixture::serials(*school, t::kLateness, "11"), (std::vector<double>{1, 2}));
  data::RowSet left = SchoolFixture::rows(*school, t::kLateness, "11");
  EXPECT_EQ(left.at(1, "date1_d"), Value{int16_t{3}}) << "the row of day 3 is now serial 2";
  EXPECT_EQ(removed->view.recorded, Names{name("نادر")});
  EXPECT_EQ(SchoolFixture::serials(*school, t::kLateness, "12"), std::vector<double>{1});
}

// One removal takes a single row even if two match the date. The lower serial goes first, "second"
// moves from serial 2 to 1, and the employee stays recorded until another removal takes that row
// as well.
TEST_F(LatenessTest, TwoRowsOnTheDateGoOnePerRemoval) {
  SchoolFixture::addLateness(*school, "13", 1, kDate, Value{int16_t{1}}, {}, Value{"first"});
  SchoolFixture::addLateness(*school, "13", 2, kDate, Value{int16_t{1}}, {}, Value{"second"});
  auto s = open();
  auto removed = s->remove({name("فهد")}, kDate);
  ASSERT_TRUE(removed.isOk());
  data::RowSet left = SchoolFixture::rows(*school, t::kLateness, "13");
  ASSERT_EQ(left.rows.size(), 1u);
  EXPECT_EQ(left.at(0, "alsabab"), Value{"second"});
  EXPECT_EQ(left.at(0, "mosalsal"), Value{1.0});
  EXPECT_EQ(removed->view.recorded, Names{name("فهد")});
  ASSERT_TRUE(s->remove({name("فهد")}, kDate).isOk());
  EXPECT_TRUE(s->view().recorded.empty());
}

// Unlike add, which stops at the first namesake, remove and details look further for one with a
// row on the date. Employee 10 comes first but has only a row for day 9, so both calls reach
// employee 20.
TEST_F(LatenessTest, RemoveAndDetailsGoOnToANamesakeWithARowForTheDate) {
  SchoolFixture::addEmployee(*school, Value{"20"}, Value{"سالم"});  // namesake of 10, later in the roster
  SchoolFixture::addLateness(*school, "20", 1, kDate, Value{int16_t{2}}, Value{data::durationText(65)}, Value{"سبب"});
  SchoolFixture::addLateness(*school, "10", 1, {"9", "9", "1445"});
  auto s = open();
  DetailsView d = s->details(name("سالم"), kDate);
  EXPECT_EQ(d.choice, (ChoiceChange{ChoiceChange::Kind::Select, 1}));
  EXPECT_EQ(d.text, "سبب");
  // The 65 stored minutes split into 1 hour and 5 minutes.
  EXPECT_EQ(d.hoursBox, "1");
  EXPECT_EQ(d.minutesBox, "5");
  auto removed = s->remove({name("سالم")}, kDate);
  ASSERT_TRUE(removed.isOk());
  EXPECT_EQ(removed->rowsRemoved, 1);
  EXPECT_TRUE(SchoolFixture::rows(*school, t::kLateness, "20").rows.empty());
  EXPECT_EQ(SchoolFixture::rows(*school, t::kLateness, "10").rows.size(), 1u);
  // A ticked name whose row has meanwhile gone: nothing deleted.
  auto again = s->remove({name("سالم")}, kDate);
  ASSERT_TRUE(again.isOk());
  EXPECT_EQ(again->rowsRemoved, 0);
}

// Renumbering takes two passes: the remaining serials 2 and 3 are first moved to 1001 and 1002,
// then to 1 and 2. The failure strikes while 1002 is still waiting for its final number, so the
// rollback must undo both passes as well as the delete.
TEST_F(LatenessTest, AFailureDuringRenumberingRestoresTheDeletedRowAndTheSerials) {
  SchoolFixture::addLateness(*school, "11", 1, kDate);
  SchoolFixture::addLateness(*school, "11", 2, {"2", "9", "1445"});
  SchoolFixture::addLateness(*school, "11", 3, {"3", "9", "1445"});
  auto s = open();
  school->failWriteNumber(5);  // delete, 1001, 1002, 1, then the fifth write fails
  auto removed = s->remove({name("ماجد")}, kDate);
  ASSERT_FALSE(removed.isOk());
  EXPECT_EQ(SchoolFixture::serials(*school, t::kLateness, "11"), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(s->view().recorded, Names{name("ماجد")});
}

TEST_F(LatenessTest, DetailsFollowTheStoredValuesAndSkipWhatCannotBeRead) {
  struct Case {
    Value kind;
    Value duration;
    Value reason;
    ChoiceChange choice;
    const char* hours;
    const char* minutes;
    const char* text;
  };
  using K = ChoiceChange::Kind;
  // Kinds 1 and 2 select choices 0 and 1, and 0 clears the selection with -1; 3, -1 and null leave
  // the choice alone. For a date-time only the fraction of the day counts: 2 + 75/1440 shows 1 and
  // 15. A null or unreadable duration shows 0 and 0 without holding back the reason text.
  const Case cases[] = {
      {Value{int16_t{1}}, Value{data::durationText(90)}, Value{"r"}, {K::Select, 0}, "1", "30", "r"},
      {Value{int16_t{2}}, Value{mdb::DateTime{2 + 75.0 / 1440}}, Value{"r"}, {K::Select, 1}, "1", "15", "r"},
      {Value{int16_t{0}}, Value{"0:05"}, Value{}, {K::Select, -1}, "0", "5", ""},
      {Value{int16_t{3}}, Value{}, Value{"x"}, {K::Unchanged, -1}, "0", "0", "x"},
      {Value{int16_t{-1}}, Value{"ليس وقتًا"}, Value{"x"}, {K::Unchanged, -1}, "0", "0", "x"},
      {Value{}, Value{"1:30:00 PM"}, Value{"x"}, {K::Unchanged, -1}, "13", "30", "x"},
  };
  auto s = open();
  for (const Case& c : cases) {
    // Fresh tables for each case keep the previous case's row from being found first; the session
    // stays open across the replacement.
    data::tables::addSchoolTables(*school);
    SchoolFixture::addEmployee(*school, Value{"11"}, Value{"ماجد"});
    SchoolFixture::addLateness(*school, "11", 1, kDate, c.kind, c.duration, c.reason);
    DetailsView d = s->details(name("ماجد"), kDate);
    EXPECT_EQ(d.choice, c.choice) << &c - cases;
    EXPECT_EQ(d.hoursBox, c.hours) << &c - cases;
    EXPECT_EQ(d.minutesBox, c.minutes) << &c - cases;
    EXPECT_EQ(d.text, c.text) << &c - cases;
  }
}

// With no row the boxes show "00", whereas a row whose duration is null shows "0". A missing row
// is not an error, so `skipped` stays ok.
TEST_F(LatenessTest, DetailsWithoutARowOrWithoutTheFileShowTheEmptyBoxes) {
  auto s = open();
  DetailsView none = s->details(name("ماجد"), kDate);
  EXPECT_EQ(none.choice.kind, ChoiceChange::Kind::Unchanged);
  EXPECT_EQ(none.hoursBox, "00");
  EXPECT_EQ(none.minutesBox, "00");
  EXPECT_EQ(none.text, "");
  EXPECT_TRUE(none.skipped.isOk());
  // Removing the file from the opener after the session has opened shows that details goes back to
  // the opener on each such call. The failure arrives in `skipped`, next to a view that can still
  // be displayed.
  fx.opener.erase(fx.pathOf("7"));
  DetailsView noFile = s->details(name("ماجد"), kDate);
  EXPECT_EQ(noFile.hoursBox, "00");
  EXPECT_EQ(noFile.text, "");
  EXPECT_EQ(noFile.choice.kind, ChoiceChange::Kind::Unchanged);
  EXPECT_EQ(noFile.skipped.code(), mdb::ErrorCode::NotFound);
}

// Choice -1 means nothing is selected, which is what details gives for a stored kind of 0. The
// plus-one rule turns it back into 0, so the value survives being shown and added again.
TEST_F(LatenessTest, AKindOfZeroShownInTheDetailsIsWrittenByTheNextAdd) {
  auto s = open();
  ASSERT_TRUE(s->add({name("سالم")}, kDate, {-1, "", "", ""}).isOk());
  EXPECT_EQ(SchoolFixture::rows(*school, t::kLateness, "10").at(0, "alnow"), Value{int16_t{0}});
}

}  // namespace
}  // namespace registers::testing
