/*
 * Drives the absence register through its session: rows are seeded straight into an in-memory
 * store, a session is opened on it, names are added, removed or looked up, and the store is read
 * back. Two of the three employees have the same name, so much of this pins down which of them a
 * ticked name means. The rest covers how the next serial is found and that a click which fails
 * halfway leaves the store as it was. A row put in the store behind an open session is followed by
 * refresh before the next click.
 */
#include <gtest/gtest.h>

#include "school_fixture.h"

namespace registers::testing {
namespace {

using data::RegisterKind;
using mdb::Value;
using Names = std::vector<std::string>;
namespace t = data::tables;

class AbsenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    school = fx.addSchool("3", "مدرسة", "1445");
    SchoolFixture::addEmployee(*school, Value{"1"}, Value{"أنس"});
    SchoolFixture::addEmployee(*school, Value{"2"}, Value{"بلال"});
    SchoolFixture::addEmployee(*school, Value{"3"}, Value{"أنس"});  // namesake of 1
  }
  std::unique_ptr<RegisterSession> open() { return fx.session(RegisterKind::Absence); }
  // Employees are seeded with a bare first name, but the session lists and takes them with three
  // spaces after it.
  static std::string name(const char* first) { return std::string(first) + "   "; }
  int rowCount() { return static_cast<int>(school->select({t::kAbsence, {}, {}})->rows.size()); }
  // Empties em_gheyab, its serial field of the given type.
  void freshAbsences(mdb::ColumnType serialType = mdb::ColumnType::Double) {
    using mdb::ColumnType;
    // Adding a table that is already there replaces it. The case loops count on this: one seeded
    // row must be the only one.
    school->addTable(t::kAbsence, {{"numberh"},
                                   {"mosalsal", serialType},
                                   {"date_d", ColumnType::Integer},
                                   {"date_m", ColumnType::Integer},
                                   {"date_y", ColumnType::Integer},
                                   {"othr", ColumnType::Integer},
                                   {"aamderasi"},
                                   {"remark"}});
  }

  SchoolFixture fx;
  std::shared_ptr<data::MemoryStore> school;
};

TEST_F(AbsenceTest, SerialFollowsTheLastRowInStoreOrder) {
  SchoolFixture::addAbsence(*school, "2", Value{7.0}, {"1", "1", "1445"});
  SchoolFixture::addAbsence(*school, "2", Value{5.0}, {"2", "1", "1445"});
  auto s = open();
  // For employee 2 the row stored last holds 5, so the new serial is 6, not 8 from the highest
  // serial, 7. Employee 1 has no rows and starts at 1.
  auto added = s->add({name("بلال"), name("أنس")}, kDate, {1, "مرض", "", ""});
  ASSERT_TRUE(added.isOk()) << added.status().message();
  EXPECT_EQ(added->rowsWritten, 2);
  EXPECT_EQ(SchoolFixture::serials(*school, t::kAbsence, "2"), (std::vector<double>{7, 5, 6}));
  EXPECT_EQ(SchoolFixture::serials(*school, t::kAbsence, "1"), std::vector<double>{1});
  data::RowSet row = SchoolFixture::rows(*school, t::kAbsence, "1");
  // The choice index is stored one higher: choice 1 becomes othr 2. details takes the one off
  // again.
  EXPECT_EQ(row.at(0, "othr"), Value{int16_t{2}});
  EXPECT_EQ(row.at(0, "remark"), Value{"مرض"});
  EXPECT_EQ(row.at(0, "aamderasi"), Value{"1445"});
  EXPECT_EQ(row.at(0, "date_y"), Value{int16_t{1445}});
  // The list doesn't follow the order of ticking, in which بلال came first.
  EXPECT_EQ(added->view.recorded, (Names{name("أنس"), name("بلال")}));
  EXPECT_EQ(added->view.present, Names{name("أنس")}) << "the namesake that was not ticked stays";
  EXPECT_EQ(added->hoursBox, "");
}

TEST_F(AbsenceTest, TickingBothNamesakesRecordsTheFirstTwiceWithConsecutiveSerials) {
  auto s = open();
  // A name is resolved to the first employee bearing it, both times. The second row already sees
  // the first one's serial, 1, and takes 2.
  ASSERT_TRUE(s->add({name("أنس"), name("أنس")}, kDate, {0, "", "", ""}).isOk());
  EXPECT_EQ(SchoolFixture::serials(*school, t::kAbsence, "1"), (std::vector<double>{1, 2}));
  EXPECT_TRUE(SchoolFixture::rows(*school, t::kAbsence, "3").rows.empty());
}

TEST_F(AbsenceTest, ALastSerialThatIsNoSmallNumberRollsTheClickBack) {
  struct Case {
    Value last;
    mdb::ErrorCode code;
  };
  // An empty serial and 40000, too big for 16 bits, can't be read as a last serial at all. 32767
  // can, but the serial after it would not fit, hence the different code.
  const Case cases[] = {{Value{}, mdb::ErrorCode::InvalidArgument},
                        {Value{40000.0}, mdb::ErrorCode::InvalidArgument},
                        {Value{32767.0}, mdb::ErrorCode::Refused},
                        {Value{32766.6}, mdb::ErrorCode::Refused}};  // rounds to 32767
  for (const Case& c : cases) {
    freshAbsences();
    SchoolFixture::addAbsence(*school, "2", c.last, {"1", "1", "1440"});
    auto s = open();
    // The order matters: أنس has no rows, so his is written without trouble before بلال's serial
    // fails. A count of 1 afterwards, the seeded row, proves the rollback.
    auto added = s->add({name("أنس"), name("بلال")}, kDate, {0, "", "", ""});
    ASSERT_FALSE(added.isOk()) << &c - cases;
    EXPECT_EQ(added.status().code(), c.code) << &c - cases;
    EXPECT_NE(added.status().message().find(fx.pathOf("3")), std::string::npos);
    EXPECT_EQ(rowCount(), 1) << "the row of أنس, written first, is rolled back too";
  }
  // A last serial held as a text with a number is read as that number.
  freshAbsences(mdb::ColumnType::Text);
  SchoolFixture::addAbsence(*school, "2", Value{"4"}, {"1", "1", "1440"});
  ASSERT_TRUE(open()->add({name("بلال")}, kDate, {0, "", "", ""}).isOk());
  // Row 0 is the seeded one. The new serial, 4 + 1, is stored as text because the column is text.
  EXPECT_EQ(SchoolFixture::rows(*school, t::kAbsence, "2").at(1, "mosalsal"), Value{"5"});
}

TEST_F(AbsenceTest, RemoveLeavesAGapAndGoesOnToANamesakeWithARow) {
  SchoolFixture::addAbsence(*school, "2", Value{1.0}, {"1", "8", "1445"});
  SchoolFixture::addAbsence(*school, "2", Value{2.0}, kDate);
  SchoolFixture::addAbsence(*school, "2", Value{3.0}, {"2", "9", "1445"});
  SchoolFixture::addAbsence(*school, "3", Value{1.0}, kDate);  // only the second أنس is absent
  auto s = open();
  EXPECT_EQ(s->view().recorded, (Names{name("أنس"), name("بلال")}));
  // Employee 1 has no row on this date, so أنس falls through to employee 3. For بلال only serial 2
  // matches the date; 1 and 3 stay and aren't renumbered.
  auto removed = s->remove({name("أنس"), name("بلال")}, kDate);
  ASSERT_TRUE(removed.isOk()) << removed.status().message();
  EXPECT_EQ(removed->rowsRemoved, 2);
  EXPECT_EQ(SchoolFixture::serials(*school, t::kAbsence, "2"), (std::vector<double>{1, 3}));
  EXPECT_TRUE(SchoolFixture::rows(*school, t::kAbsence, "3").rows.empty());
  EXPECT_TRUE(removed->view.recorded.empty());
}

TEST_F(AbsenceTest, BothNamesakesAbsentTickedTwiceRemovesBoth) {
  SchoolFixture::addAbsence(*school, "1", Value{1.0}, kDate);
  SchoolFixture::addAbsence(*school, "3", Value{1.0}, kDate);
  auto s = open();
  // One tick removes one row, even though both namesakes are absent that day.
  auto one = s->remove({name("أنس")}, kDate);
  ASSERT_TRUE(one.isOk());
  EXPECT_TRUE(SchoolFixture::rows(*school, t::kAbsence, "1").rows.empty()) << "the first namesake's row goes first";
  EXPECT_EQ(SchoolFixture::rows(*school, t::kAbsence, "3").rows.size(), 1u);
  SchoolFixture::addAbsence(*school, "1", Value{2.0}, kDate);
  ASSERT_TRUE(s->refresh(kDate).isOk());
  // The first tick takes employee 1's row; the second finds it gone and moves on to employee 3.
  auto both = s->remove({name("أنس"), name("أنس")}, kDate);
  ASSERT_TRUE(both.isOk());
  EXPECT_EQ(both->rowsRemoved, 2);
  EXPECT_EQ(rowCount(), 0);
}

TEST_F(AbsenceTest, AFailedRemoveClickRestoresEveryRow) {
  SchoolFixture::addAbsence(*school, "1", Value{1.0}, kDate);
  SchoolFixture::addAbsence(*school, "2", Value{1.0}, kDate);
  auto s = open();
  // Set after the seeding, so that the click itself fails at its second write. Two rows left means
  // the removal that had gone through was undone.
  school->failWriteNumber(2);
  auto removed = s->remove({name("أنس"), name("بلال")}, kDate);
  ASSERT_FALSE(removed.isOk());
  EXPECT_EQ(rowCount(), 2);
}

TEST_F(AbsenceTest, DetailsShowTheExcuseAndRemarksOfTheFirstNamesakeWithARow) {
  using K = ChoiceChange::Kind;
  struct Case {
    Value excuse;
    Value remark;
    ChoiceChange choice;
    const char* text;
  };
  // Stored excuses 1 and 2 select index 0 and 1, and 0 clears the selection with -1. A value
  // outside these, such as 3 or null, leaves the choice as it stands, yet the remark is still
  // shown. A null remark reads as empty text.
  const Case cases[] = {
      {Value{int16_t{2}}, Value{"سفر"}, {K::Select, 1}, "سفر"},
      {Value{int16_t{1}}, Value{}, {K::Select, 0}, ""},
      {Value{int16_t{0}}, Value{"x"}, {K::Select, -1}, "x"},
      {Value{int16_t{3}}, Value{"x"}, {K::Unchanged, -1}, "x"},
      {Value{}, Value{"x"}, {K::Unchanged, -1}, "x"},
  };
  for (const Case& c : cases) {
    freshAbsences();
    // The row belongs to employee 3, so the lookup must pass over employee 1, who has none.
    SchoolFixture::addAbsence(*school, "3", Value{1.0}, kDate, c.excuse, c.remark);
    auto s = open();
    DetailsView d = s->details(name("أنس"), kDate);
    EXPECT_EQ(d.choice, c.choice) << &c - cases;
    EXPECT_EQ(d.text, c.text) << &c - cases;
    EXPECT_FALSE(d.hoursBox.has_value());
  }
  auto s = open();
  // With no row on the date the choice stays untouched, but the text comes back empty.
  DetailsView none = s->details(name("بلال"), kDate);
  EXPECT_EQ(none.choice.kind, K::Unchanged);
  EXPECT_EQ(none.text, "");
}

}  // namespace
}  // namespace registers::testing
