// The register's work through its window: ticking names, adding, removing, details and history.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include "data/text_rules.h"
#include "program_harness.h"
#include "widgets/window_check_list.h"

using apptest::child;
using apptest::ProgramHarness;
using data::RegisterKind;

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Where the check box of a row is drawn, as the list's style lays it out.
QPoint checkBoxOf(QListWidget* list, int row) {
  // The style computes the box from these settings alone. Without HasCheckIndicator it would
  // reserve no room for a box, and without the list's direction it would look for the box at the
  // wrong end of a right-to-left row.
  QStyleOptionViewItem option;
  option.initFrom(list);
  option.rect = list->visualItemRect(list->item(row));
  option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  option.text = list->item(row)->text();
  option.direction = list->layoutDirection();
  return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list).center();
}

// The point on a row's name, away from its box.
QPoint nameOf(QListWidget* list, int row) {
  // The box sits at one end of the row, so the centre is clear of it.
  const QRect r = list->visualItemRect(list->item(row));
  return QPoint(r.center().x(), r.center().y());
}

// Finds the first row whose text equals the whole name, or returns -1. With two equal names it
// never reaches the second, so tests about namesakes address rows by number instead.
int rowOf(QListWidget* list, const QString& text) {
  for (int r = 0; r < list->count(); ++r)
    if (list->item(r)->text() == text) return r;
  return -1;
}

std::vector<QString> rows(QListWidget* list) {
  std::vector<QString> out;
  for (int r = 0; r < list->count(); ++r) out.push_back(list->item(r)->text());
  return out;
}

// GoogleTest builds a new fixture for each test, so rows one test writes are not there for the
// next. school() dereferences what find returns and therefore needs a school with code 1 in the
// stores.
class RegisterEntriesTest : public ::testing::Test {
 protected:
  RegisterEntriesTest() : program(apptest::makeSchools(apptest::threeSchools())) {}
  data::MemoryStore& school() { return *program.stores().find(apptest::schoolPath("1")); }
  ProgramHarness program;
};

TEST_F(RegisterEntriesTest, TheTickIsTheRowsSelectedStateAndEveryClickRunsTheListsClick) {
  registers::RegisterWindow* window = program.press("Command2", RegisterKind::Lateness);
  auto* present = child<widgets::CheckList>(window, "List2");
  ASSERT_GE(present->count(), 3);
  // Both variables are captured by reference in the connected lambda and must stay in scope for as
  // long as the list can still send clicks.
  int clicks = 0, lastRow = -1;
  QObject::connect(present, &widgets::CheckList::rowClicked, [&](int row) {
    ++clicks;
    lastRow = row;
  });

  QTest::mouseClick(present->viewport(), Qt::LeftButton, {}, nameOf(present, 1));
  EXPECT_FALSE(present->isTicked(1)) << "clicking the name only highlights";
  EXPECT_EQ(present->currentRow(), 1);
  EXPECT_EQ(clicks, 1);

  // Row 2 rather than row 1, so that the tick and the move of the current row are both visible
  // from a single click.
  QTest::mouseClick(present->viewport(), Qt::LeftButton, {}, checkBoxOf(present, 2));
  EXPECT_TRUE(present->isTicked(2)) << "clicking the box ticks";
  EXPECT_EQ(present->currentRow(), 2);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(lastRow, 2);

  QTest::keyClick(present, Qt::Key_Space);
  EXPECT_FALSE(present->isTicked(2)) << "Space toggles the current row";
  QTest::keyClick(present, Qt::Key_Down);
  EXPECT_EQ(present->currentRow(), 3);
  QTest::keyClick(present, Qt::Key_Space);
  EXPECT_TRUE(present->isTicked(3));
  // The count goes from 2 to 5 over three keys: Space, Down and Space again. Moving with the arrow
  // therefore counts as a click just as toggling does.
  EXPECT_EQ(clicks, 5);
  // The whole vector is compared so that a tick left behind on row 1 or 2 would show. Six flags
  // match the six employees of the first school.
  EXPECT_EQ(present->ticks(), (std::vector<bool>{false, false, false, true, false, false}));
}

TEST_F(RegisterEntriesTest, RecordingTwoLateEmployeesMovesThemWithTheCounters) {
  registers::RegisterWindow* window = program.press("Command2", RegisterKind::Lateness);
  auto* present = child<widgets::CheckList>(window, "List2");
  auto* late = child<widgets::CheckList>(window, "List3");
  ASSERT_EQ(present->count(), 6);
  ASSERT_EQ(late->count(), 0);

  // These two are employees 102 and 105, as the stored numbers checked further down confirm.
  const QString first = u("خالد عبدالله سعد القحطاني");
  const QString second = u("فهد سليمان محمد العتيبي");
  for (const QString& name : {first, second}) {
    // The row is looked up by name because the list is not in the order of this loop's names by
    // any promise; a missing name gives -1 and stops the test before a click on a row that does
    // not exist.
    const int row = rowOf(present, name);
    ASSERT_GE(row, 0) << name.toStdString();
    QTest::mouseClick(present->viewport(), Qt::LeftButton, {}, checkBoxOf(present, row));
    ASSERT_TRUE(present->isTicked(row));
  }
  auto* kind = child<QComboBox>(window, "Combo2");
  // The second kind has index 1 in the list but is expected in the store as 2, so the stored value
  // is one higher than the index.
  kind->setCurrentIndex(1);
  // Focus events depend on the window being active. The duration boxes start with 00, and it is
  // the selection made on focus that lets the typed digits replace it.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << "the boxes select their text on focus";
  auto* hours = child<QLineEdit>(window, "Text3_1");
  auto* minutes = child<QLineEdit>(window, "Text3_0");
  hours->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(hours, "0");
  minutes->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(minutes, "20");
  auto* reason = child<QLineEdit>(window, "Text2");
  reason->setFocus(Qt::TabFocusReason);
  apptest::typeText(reason, u("زحام الطريق"));
  ASSERT_EQ(reason->text(), u("زحام الطريق"));

  QTest::mouseClick(child<QPushButton>(window, "Command1"), Qt::LeftButton);

  EXPECT_EQ(rows(late), (std::vector<QString>{first, second}));
  EXPECT_EQ(rowOf(present, first), -1);
  EXPECT_EQ(rowOf(present, second), -1);
  EXPECT_EQ(present->count(), 4);
  // Taking two rows out shifts the ones below them up. No tick may stay at an old position, or the
  // next click on the button would record somebody who was not chosen.
  for (int r = 0; r < present->count(); ++r) EXPECT_FALSE(present->isTicked(r));
  EXPECT_EQ(child<QLabel>(window, "Label2_0")->text(), "4");
  EXPECT_EQ(child<QLabel>(window, "Label2_1")->text(), "2");
  // Two of six employees give 200 / 6 = 33.333, shown with three decimals and two spaces before
  // the sign.
  EXPECT_EQ(child<QLabel>(window, "Label2_2")->text(), "33.333  %");

  auto written = school().select({"em_takhir", {}, {}});
  ASSERT_TRUE(written);
  ASSERT_EQ(written->rows.size(), 2u);
  // The entry controls apply to all ticked names at once, so both rows must carry the same kind,
  // reason and date. Only the employee number differs between them.
  for (size_t r = 0; r < 2; ++r) {
    EXPECT_EQ(data::valueText(written->at(r, "alnow")), "2");
    EXPECT_EQ(data::valueText(written->at(r, "alsabab")), "زحام الطريق");
    EXPECT_EQ(data::valueText(written->at(r, "date1_y")), "1448");
    EXPECT_EQ(data::valueText(written->at(r, "aamderasi")), "1447/1448");
  }
  EXPECT_EQ(data::valueText(written->at(0, "numberh")), "102");
  EXPECT_EQ(data::valueText(written->at(1, "numberh")), "105");

  // A click on a late name shows its row; the boxes are cleared first.
  hours->setText("9");
  // Every control is given a value the record does not hold. If the click did nothing, the checks
  // below would see 9, an empty reason and index 0.
  minutes->setText("9");
  reason->clear();
  kind->setCurrentIndex(0);
  QTest::mouseClick(late->viewport(), Qt::LeftButton, {}, nameOf(late, 1));
  EXPECT_EQ(hours->text(), "0");
  EXPECT_EQ(minutes->text(), "20");
  EXPECT_EQ(reason->text(), u("زحام الطريق"));
  EXPECT_EQ(kind->currentIndex(), 1);
  EXPECT_FALSE(late->isTicked(1)) << "a click on the name shows details without ticking";

  // Removing one of them puts it back among the present.
  QTest::mouseClick(late->viewport(), Qt::LeftButton, {}, checkBoxOf(late, 0));
  // Command4 acts on the ticks of List3. Row 0 is ticked and row 1 was merely highlighted, so the
  // second name has to stay.
  QTest::mouseClick(child<QPushButton>(window, "Command4"), Qt::LeftButton);
  EXPECT_EQ(rows(late), (std::vector<QString>{second}));
  EXPECT_GE(rowOf(present, first), 0);
  // The counters move in step: 4 present and 2 late become 5 and 1, still six in all.
  EXPECT_EQ(child<QLabel>(window, "Label2_0")->text(), "5");
  EXPECT_EQ(child<QLabel>(window, "Label2_1")->text(), "1");
}

TEST_F(RegisterEntriesTest, EmptyDurationBoxesShowZerosAfterAnAdd) {
  registers::RegisterWindow* window = program.press("Command2", RegisterKind::Lateness);
  auto* present = child<widgets::CheckList>(window, "List2");
  // Both boxes are emptied, which differs from their initial 00, so the zeros seen after the add
  // must have been put there by it.
  child<QLineEdit>(window, "Text3_1")->clear();
  child<QLineEdit>(window, "Text3_0")->clear();
  present->setTicked(0, true);
  QTest::mouseClick(child<QPushButton>(window, "Command1"), Qt::LeftButton);
  EXPECT_EQ(child<QLineEdit>(window, "Text3_1")->text(), "00");
  EXPECT_EQ(child<QLineEdit>(window, "Text3_0")->text(), "00");
  // The empty duration does not block the add: the ticked employee is recorded.
  EXPECT_EQ(child<QListWidget>(window, "List3")->count(), 1);
}

TEST_F(RegisterEntriesTest, ARefusedAddWritesNothingSaysWhyAndKeepsTheTicks) {
  registers::RegisterWindow* window = program.press("Command2", RegisterKind::Lateness);
  auto* present = child<widgets::CheckList>(window, "List2");
  present->setTicked(0, true);
  present->setTicked(1, true);
  // With the 60 minutes below this makes 23 * 60 + 60 = 1440 minutes, a full day. Neither box
  // holds too many digits, so the refusal has to come from the sum and not from the typing filter.
  child<QLineEdit>(window, "Text3_1")->setText("23");
  child<QLineEdit>(window, "Text3_0")->setText("60");  // carries into 24 hours
  // Taken just before the click, so writes made while the schools were set up or the window opened
  // do not matter.
  const int writes = school().writeCount();
  apptest::SeenMessageBox box = apptest::answerMessageBox(
      [&] { QTest::mouseClick(child<QPushButton>(window, "Command1"), Qt::LeftButton); });
  ASSERT_TRUE(box.seen);
  // Two ticked employees still give one message, not one for each of them.
  EXPECT_EQ(box.count, 1);
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(school().writeCount(), writes);
  // The ticks survive the refusal, so the operator can correct the duration and press again
  // without choosing the names anew.
  EXPECT_TRUE(present->isTicked(0));
  EXPECT_TRUE(present->isTicked(1));
  EXPECT_EQ(child<QListWidget>(window, "List3")->count(), 0);
  EXPECT_EQ(program.programEnds(), 0);
}

TEST_F(RegisterEntriesTest, AbsenceAddAndDetailsShowTheExcuseAndRemarks) {
  registers::RegisterWindow* window = program.press("Command1", RegisterKind::Absence);
  auto* present = child<widgets::CheckList>(window, "List2");
  auto* absent = child<widgets::CheckList>(window, "List3");
  auto* excuse = child<QComboBox>(window, "Combo2");
  auto* remarks = child<QLineEdit>(window, "Text2");
  // Read before the add, because the row leaves the list and row 0 then belongs to somebody else.
  const QString name = present->item(0)->text();
  present->setTicked(0, true);
  excuse->setCurrentIndex(1);
  remarks->setText(u("مراجعة طبية"));
  QTest::mouseClick(child<QPushButton>(window, "Command1"), Qt::LeftButton);
  ASSERT_EQ(rows(absent), (std::vector<QString>{name}));
  // One of six employees gives 100 / 6 = 16.667.
  EXPECT_EQ(child<QLabel>(window, "Label2_2")->text(), "16.667  %");
  EXPECT_EQ(excuse->currentIndex(), 1) << "the add leaves the entry controls as they were";
  EXPECT_EQ(remarks->text(), u("مراجعة طبية"));

  // The controls are moved away from the recorded values first; since the add leaves them
  // untouched, the check after the click would otherwise pass without any details being loaded.
  excuse->setCurrentIndex(0);
  remarks->setText("x");
  QTest::mouseClick(absent->viewport(), Qt::LeftButton, {}, nameOf(absent, 0));
  EXPECT_EQ(excuse->currentIndex(), 1);
  EXPECT_EQ(remarks->text(), u("مراجعة طبية"));
}

TEST_F(RegisterEntriesTest, TheDetailsButtonOpensTheHistoryWithTheRegistersRoster) {
  // Both registers are open together over one shared active school. The absence register then
  // moves to another school, which shows whether the lateness register still uses its own.
  registers::RegisterWindow* lateness = program.press("Command2", RegisterKind::Lateness);
  registers::RegisterWindow* absence = program.press("Command1", RegisterKind::Absence);
  auto* chooser = child<QComboBox>(absence, "Combo1");
  // setCurrentIndex does not emit activated, the signal Qt keeps for a choice by the user. The
  // signal is therefore sent by hand after the index is set.
  chooser->setCurrentIndex(2);
  Q_EMIT chooser->activated(2);

  // Pressed after the other register has changed the active school. A path taken from the shared
  // state would be that of school 7 here, not school 1.
  QTest::mouseClick(child<QPushButton>(lateness, "Command3"), Qt::LeftButton);
  QTest::mouseClick(child<QPushButton>(absence, "Command3"), Qt::LeftButton);
  ASSERT_EQ(program.historyCalls().size(), 2u);
  const apptest::HistoryCall& late = program.historyCalls()[0];
  EXPECT_EQ(late.kind, RegisterKind::Lateness);
  EXPECT_EQ(late.schoolPath, apptest::schoolPath("1")) << "the school of the roster it shows";
  ASSERT_EQ(late.numbers.size(), 6u);
  // Names and numbers are parallel lists: index 0 of each must describe the same employee.
  EXPECT_EQ(late.numbers[0], "101");
  EXPECT_EQ(late.names[0], "أحمد محمد علي الغامدي");
  const apptest::HistoryCall& away = program.historyCalls()[1];
  EXPECT_EQ(away.kind, RegisterKind::Absence);
  EXPECT_EQ(away.schoolPath, apptest::schoolPath("7"));
  // The third school has three employees, so a roster left over from the first school would be
  // noticed by its length as well as its numbers.
  EXPECT_EQ(away.numbers, (std::vector<std::string>{"701", "702", "703"}));
}

// The employee numbers of a register table's rows, in the store's order.
std::vector<std::string> numbersIn(data::MemoryStore& school, const char* table) {
  std::vector<std::string> out;
  auto rows = school.select({table, {}, {"numberh"}});
  // A failed read becomes one entry in angle brackets, so a comparison with a list of employee
  // numbers fails and prints the store's message.
  if (!rows) return {"<" + rows.status().message() + ">"};
  for (size_t r = 0; r < rows->rows.size(); ++r) out.push_back(data::valueText(rows->at(r, "numberh")));
  return out;
}

// Two employees with the same full name are two equal rows, and each row acts on its own
// employee: ticking the second records the second, his row in the recorded list shows his
// details and removes his row, and the first namesake stays present throughout.
TEST(RegisterNamesakes, EachOfTwoEqualRowsActsOnItsOwnEmployee) {
  // The first two employees differ in nothing but their number. The third has another name, so the
  // list also holds a row that must never be touched.
  const apptest::SchoolSpec school{"1",
                                   "مدرسة الأمل الابتدائية",
                                   "1447/1448",
                                   {{"101", "سعد", "علي", "محمد", "الغامدي"},
                                    {"102", "سعد", "علي", "محمد", "الغامدي"},
                                    {"103", "زياد", "فهد", "سعد", "العمري"}}};
  const QString namesake = u("سعد علي محمد الغامدي");
  for (RegisterKind kind : {RegisterKind::Lateness, RegisterKind::Absence}) {
    SCOPED_TRACE(kind == RegisterKind::Lateness ? "lateness" : "absence");
    const bool lateness = kind == RegisterKind::Lateness;
    const char* table = lateness ? "em_takhir" : "em_gheyab";
    // A fresh program for each register kind, so the lateness rows written in the first pass
    // cannot influence the absence pass.
    ProgramHarness program(apptest::makeSchools({school}));
    data::MemoryStore& file = *program.stores().find(apptest::schoolPath("1"));
    registers::RegisterWindow* window = program.press(lateness ? "Command2" : "Command1", kind);
    auto* present = child<widgets::CheckList>(window, "List2");
    auto* recorded = child<widgets::CheckList>(window, "List3");
    auto* text = child<QLineEdit>(window, "Text2");
    // The list is ordered by name, which puts employee 103 in row 0 ahead of the two namesakes,
    // although he is last in the roster.
    ASSERT_EQ(rows(present), (std::vector<QString>{u("زياد فهد سعد العمري"), namesake, namesake}));

    // The second of the two equal rows is the second namesake (roster order is kept).
    text->setText(u("الثاني"));
    // Row 2 is employee 102. A lookup by name would stop at row 1 and record 101 instead.
    present->setTicked(2, true);
    QTest::mouseClick(child<QPushButton>(window, "Command1"), Qt::LeftButton);
    EXPECT_EQ(numbersIn(file, table), (std::vector<std::string>{"102"}));
    EXPECT_EQ(rows(recorded), (std::vector<QString>{namesake}));
    EXPECT_EQ(rows(present), (std::vector<QString>{u("زياد فهد سعد العمري"), namesake}));

    // Ticking the remaining namesake records the first; the second is not recorded again.
    text->setText(u("الأول"));
    // With 102 gone the rows are 103 and 101, so row 1 is now the first namesake.
    present->setTicked(1, true);
    QTest::mouseClick(child<QPushButton>(window, "Command1"), Qt::LeftButton);
    // The store keeps the order in which the rows were added: 102 first, then 101.
    EXPECT_EQ(numbersIn(file, table), (std::vector<std::string>{"102", "101"}));
    ASSERT_EQ(rows(recorded), (std::vector<QString>{namesake, namesake}));

    // Each recorded row shows its own employee's text and removes its own employee's row.
    for (int row : {0, 1}) {
      // Cleared each time so that the text of the row clicked before cannot pass for this one's.
      text->clear();
      QTest::mouseClick(recorded->viewport(), Qt::LeftButton, {}, nameOf(recorded, row));
      // The recorded list follows the roster and not the order of recording: row 0 is 101 with the
      // text entered second, and row 1 is 102 with the text entered first.
      EXPECT_EQ(text->text(), row == 0 ? u("الأول") : u("الثاني")) << "row " << row;
    }
    // Row 1 is employee 102, so 101 must be the one left in the table.
    recorded->setTicked(1, true);
    QTest::mouseClick(child<QPushButton>(window, "Command4"), Qt::LeftButton);
    EXPECT_EQ(numbersIn(file, table), (std::vector<std::string>{"101"}));
    EXPECT_EQ(rows(recorded), (std::vector<QString>{namesake}));
  }
}

// A click whose rows landed but whose roster could not be read afterwards says the rows were
// saved, and leaves no list showing ticks the next click would act on. Typing a date shows the
// roster again once the file can be read.
TEST_F(RegisterEntriesTest, RowsSavedButTheRosterUnreadableAfterwardsSaysSavedAndEmptiesTheLists) {
  struct Case {
    RegisterKind kind;
    const char* button;  // Command1 adds, Command4 removes
    // Rows expected in the register table once the click is over: 1 after an add, 0 after a
    // removal.
    size_t rowsAfter;
  };
  const Case cases[] = {{RegisterKind::Lateness, "Command1", 1},
                        {RegisterKind::Absence, "Command1", 1},
                        {RegisterKind::Lateness, "Command4", 0},
                        {RegisterKind::Absence, "Command4", 0}};
  for (const Case& c : cases) {
    // The conversion to std::string compares the characters; == between two char pointers would
    // compare addresses.
    const bool adding = std::string(c.button) == "Command1";
    const char* table = c.kind == RegisterKind::Lateness ? "em_takhir" : "em_gheyab";
    SCOPED_TRACE(std::string(table) + " " + c.button);
    ProgramHarness program(apptest::makeSchools(apptest::threeSchools()));
    data::MemoryStore& file = *program.stores().find(apptest::schoolPath("1"));
    registers::RegisterWindow* window = program.press(c.kind == RegisterKind::Lateness ? "Command2" : "Command1",
                                                      c.kind);
    auto* present = child<widgets::CheckList>(window, "List2");
    auto* recorded = child<widgets::CheckList>(window, "List3");
    // A removal needs something to remove. One employee is recorded first, while the employee
    // table can still be read.
    if (!adding) {
      present->setTicked(0, true);
      QTest::mouseClick(child<QPushButton>(window, "Command1"), Qt::LeftButton);
      ASSERT_EQ(recorded->count(), 1);
    }
    (adding ? present : recorded)->setTicked(0, true);
    // The click itself never reads the employee table; the refresh after it does.
    file.failSelectsOf("em_empolyee");
    apptest::SeenMessageBox box = apptest::answerMessageBox(
        [&] { QTest::mouseClick(child<QPushButton>(window, c.button), Qt::LeftButton); });
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.count, 1);
    // The message has to say that the records were saved and must not claim that nothing changed.
    // An operator told the latter would enter the same rows again.
    EXPECT_TRUE(box.text.contains(u("حُفظت السجلات"))) << box.text.toStdString();
    EXPECT_FALSE(box.text.contains(u("لم يتغير"))) << box.text.toStdString();
    // This reads the register table, which is not the one made to fail, so the rows can be counted
    // while the roster is still unreadable.
    EXPECT_EQ(numbersIn(file, table).size(), c.rowsAfter);
    // An empty list is the safe state here: old rows with their ticks would let a second press
    // repeat work that is already in the file.
    EXPECT_EQ(present->count(), 0);
    EXPECT_EQ(recorded->count(), 0);
    EXPECT_EQ(child<QLabel>(window, "Label2_0")->text(), "0");
    EXPECT_EQ(child<QLabel>(window, "Label2_1")->text(), "0");

    file.failSelectsOf("");
    // The box already shows today, and setting a QLineEdit to the text it holds sends no change
    // signal. Emptying it first makes the next line a real change, which triggers the refresh.
    child<QLineEdit>(window, "Text1_0")->clear();
    child<QLineEdit>(window, "Text1_0")->setText(QString::number(apptest::kTodayDay));
    EXPECT_EQ(recorded->count(), static_cast<int>(c.rowsAfter));
    // Of six employees, 5 are present after an add and 6 after a removal.
    EXPECT_EQ(present->count(), 6 - static_cast<int>(c.rowsAfter));
  }
}

}  // namespace
