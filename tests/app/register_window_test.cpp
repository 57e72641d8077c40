// The register window: its controls, the load sequence, the school chooser and the boxes' input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <memory>

#include "program_harness.h"
#include "registers/register_layout.h"
#include "widgets/window_caption.h"
#include "widgets/window_check_list.h"
#include "widgets/window_digit_box.h"

using apptest::child;
using apptest::ProgramHarness;
using data::RegisterKind;

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Layout places are in twips, taken at 15 to the pixel (1440 to the inch at 96 pixels to the
// inch). The division drops the remainder, so 100 twips become 6 pixels; the window has to round
// the same way for the geometry check to hold.
QRect pixels(const registers::TwipPlace& p) { return QRect(p.left / 15, p.top / 15, p.width / 15, p.height / 15); }

// The caption a control carries on each register. A null caption means that the register has no
// such control.
struct CaptionRow {
  const char* name;
  const char* lateness;
  const char* absence;
};

// Names starting with L are labels and the others push buttons. The ink check below depends on
// that first letter, so a control of another type must not be added under such a name.
const CaptionRow kCaptions[] = {
    {"Label1_14", "المدرسة", "المدرسة"},
    {"Label1_2", "التاريخ", "التاريخ"},
    {"Label1_8", "الحضور", "الحضور"},
    {"Label1_0", "التفاصيل", "التفاصيل"},
    {"Label1_9", "المتأخرون", "الغياب"},
    {"Label1_1", "النوع", "بعذر"},
    {"Label1_4", "المدة", "عدد الحضور"},
    {"Label1_3", "السبب", "ملاحظات"},
    {"Label1_7", "عدد الحضور", nullptr},
    {"Label1_5", "عدد الغياب", "عدد الغياب"},
    {"Label1_6", "نسبة الغياب", "نسبة الغياب"},
    {"Command1", "إضافة المحدد إلى المتأخرين", "إضافة المحدد إلى الغياب"},
    {"Command2", "خروج", "خروج"},
    {"Command3", "تفاصيل", "تفاصيل"},
    {"Command4", "إضافة المحدد إلى الحضور", "إضافة المحدد إلى الحضور"},
};

class RegisterWindowTest : public ::testing::Test {
 protected:
  RegisterWindowTest() : program(apptest::makeSchools(apptest::threeSchools())) {}

  // Command1 and Command2 are buttons of the main menu here. The register window has buttons with
  // the same names, which add rows and leave the window.
  registers::RegisterWindow* open(RegisterKind kind) {
    return program.press(kind == RegisterKind::Absence ? "Command1" : "Command2", kind);
  }
  // The tests use this count as a trace of work done: a refresh opens the school's file, so an
  // unchanged count shows that an input triggered nothing.
  int schoolOpens(const std::string& code) { return program.stores().openCount(apptest::schoolPath(code)); }

  ProgramHarness program;
};

TEST_F(RegisterWindowTest, EveryControlByItsDesignerNameAtItsPlaceAndSize) {
  for (RegisterKind kind : {RegisterKind::Lateness, RegisterKind::Absence}) {
    const bool lateness = kind == RegisterKind::Lateness;
    registers::RegisterWindow* window = open(kind);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(641, 366));
    // Equal minimum and maximum sizes fix the window, so the places in the layout table never need
    // to stretch.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(window->windowTitle(), lateness ? u("التأخير") : u("الغياب"));
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);
    // Every control of the layout table, the one the window places its controls from.
    for (const registers::RegisterControlPlace& row : registers::registerLayout()) {
      const registers::TwipPlace& place = lateness ? row.lateness : row.absence;
      auto* control = child<QWidget>(window, row.name);
      // A place that is not present must go with a control that was never created. A merely hidden
      // one would still be found by name and fail here.
      if (!place.present()) {
        EXPECT_EQ(control, nullptr) << row.name << " exists only on the lateness register";
        continue;
      }
      ASSERT_NE(control, nullptr) << row.name;
      EXPECT_EQ(control->geometry(), pixels(place)) << window->objectName().toStdString() << " " << row.name;
    }
    // These lists hold data for the code rather than the operator: school codes in List1, employee
    // numbers in List4 and full names in List5. They have to exist, since the pointer is used
    // without a check.
    for (const char* hidden : {"List1", "List4", "List5"})
      EXPECT_FALSE(child<QWidget>(window, hidden)->isVisible()) << hidden;
    for (const CaptionRow& row : kCaptions) {
      const char* caption = lateness ? row.lateness : row.absence;
      if (caption == nullptr) continue;
      QWidget* control = child<QWidget>(window, row.name);
      ASSERT_NE(control, nullptr) << row.name;
      // A control that is not a label is taken for a push button and used without a check, so each
      // row of the caption table must name one or the other.
      const QString text = qobject_cast<QLabel*>(control) ? qobject_cast<QLabel*>(control)->text()
                                                          : qobject_cast<QPushButton*>(control)->text();
      EXPECT_EQ(text, u(caption)) << row.name;
    }
    // Every caption whole in its box at its designed size: the dots below "الغياب" and "التاريخ"
    // included, whatever face stands in for the designed one.
    for (const CaptionRow& row : kCaptions) {
      // Buttons are left out, and so are captions this register lacks; the remaining rows must be
      // CaptionLabel widgets, which can report where their ink falls.
      if ((lateness ? row.lateness : row.absence) == nullptr || row.name[0] != 'L') continue;
      auto* label = qobject_cast<widgets::CaptionLabel*>(child<QWidget>(window, row.name));
      ASSERT_NE(label, nullptr) << row.name << " is a caption";
      // The drawn glyphs are measured, not the font's nominal height, so a letter cut at the edge
      // fails even when the line as a whole would seem to fit.
      EXPECT_TRUE(QRectF(label->contentsRect()).contains(label->inkArea()))
          << row.name << ": ink " << label->inkArea().top() << ".." << label->inkArea().bottom() << " in a box of "
          << label->contentsRect().height();
    }
    auto* caption = child<QLabel>(window, "Label1_3");
    EXPECT_EQ(caption->palette().color(QPalette::Window), QColor(0, 64, 64));
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(caption->frameShape(), QFrame::Box);
    // Three labels are compared because frames differ by role: the heading above the list has
    // none, while the field caption and the counter are boxed.
    EXPECT_EQ(child<QLabel>(window, "Label1_8")->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(child<QLabel>(window, "Label2_1")->frameShape(), QFrame::Box);

    auto* choices = child<QComboBox>(window, "Combo2");
    EXPECT_FALSE(choices->isEditable());
    ASSERT_EQ(choices->count(), 2);
    EXPECT_EQ(choices->itemText(0), lateness ? u("تأخر في بداية الدوام") : u("نعم"));
    EXPECT_EQ(choices->itemText(1), lateness ? u("تأخر عن الحصة") : u("لا"));
    EXPECT_EQ(choices->currentIndex(), 0) << "loading selects the first choice";
    EXPECT_TRUE(child<QComboBox>(window, "Combo1")->isEditable());
    struct Limit {
      const char* name;
      int maxLength;
    };
    // Day and month take two characters, the year four and the free text fifty. These names exist
    // on both registers, so the loop runs for either kind.
    for (Limit limit : {Limit{"Text1_0", 2}, Limit{"Text1_1", 2}, Limit{"Text1_2", 4}, Limit{"Text2", 50}})
      EXPECT_EQ(child<QLineEdit>(window, limit.name)->maxLength(), limit.maxLength) << limit.name;
    // The duration boxes belong to the lateness register alone. Looking them up on the absence
    // register would give a null pointer.
    if (lateness) {
      EXPECT_EQ(child<QLineEdit>(window, "Text3_0")->text(), "00");
      EXPECT_EQ(child<QLineEdit>(window, "Text3_1")->maxLength(), 2);
    }
  }
}

TEST_F(RegisterWindowTest, LoadingListsTheSchoolsSelectsTheFirstAndShowsToday) {
  registers::RegisterWindow* window = open(RegisterKind::Absence);
  auto* chooser = child<QComboBox>(window, "Combo1");
  auto* codes = child<QListWidget>(window, "List1");
  ASSERT_EQ(chooser->count(), 3);
  ASSERT_EQ(codes->count(), 3);
  const auto schools = apptest::threeSchools();
  // The visible names and the hidden codes are parallel: row i of List1 holds the code for row i
  // of the chooser. Sorting one without the other would open the wrong school's file.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(chooser->itemText(i).toStdString(), schools[size_t(i)].name);
    EXPECT_EQ(codes->item(i)->text().toStdString(), schools[size_t(i)].code);
  }
  EXPECT_EQ(chooser->currentIndex(), 0);
  // Opening the window is enough to choose the first school; nobody has touched the chooser yet,
  // and the shared state already holds its path and year.
  EXPECT_EQ(program.active().schoolDatabasePath(), apptest::schoolPath("1"));
  EXPECT_EQ(program.active().currentAcademicYear(), "1447/1448");
  // The date comes from the harness's fixed clock, so the expected values do not depend on the day
  // the tests run.
  EXPECT_EQ(child<QLineEdit>(window, "Text1_0")->text(), "7");
  EXPECT_EQ(child<QLineEdit>(window, "Text1_1")->text(), "7");
  EXPECT_EQ(child<QLineEdit>(window, "Text1_2")->text(), "1448");
  EXPECT_EQ(child<QListWidget>(window, "List2")->count(), 6);
  EXPECT_EQ(child<QListWidget>(window, "List4")->count(), 6);
  // Item 0 is employee 101, the same person the history test finds first, since the hidden lists
  // keep numbers and names at the same index.
  EXPECT_EQ(child<QListWidget>(window, "List5")->item(0)->text(), u("أحمد محمد علي الغامدي"));
  EXPECT_EQ(child<QLabel>(window, "Label2_0")->text(), "6");
  // With nobody absent the result is a bare 0, without the three decimals seen in 16.667.
  EXPECT_EQ(child<QLabel>(window, "Label2_2")->text(), "0  %");
  EXPECT_TRUE(chooser->isVisible());
}

TEST_F(RegisterWindowTest, AnEmptyRegistryHidesTheChooserAndWorksOnTheSingleSchoolFile) {
  // No schools are registered and one stands alone, without code or name. Its third name part is
  // empty on purpose.
  apptest::SchoolSpec single{"", "", "1440/1441", {{"9", "سالم", "علي", "", "الحربي"}}};
  ProgramHarness alone(apptest::makeSchools({}, &single));
  registers::RegisterWindow* window = alone.press("Command2", RegisterKind::Lateness);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(child<QWidget>(window, "Combo1")->isVisible());
  EXPECT_FALSE(child<QWidget>(window, "Label1_14")->isVisible());
  // With no code to build a path from, the register falls back to one fixed file name in the
  // program's folder.
  EXPECT_EQ(alone.active().schoolDatabasePath(), std::string(apptest::kFolder) + "/maAREF.mdb");
  auto* present = child<QListWidget>(window, "List2");
  ASSERT_EQ(present->count(), 1);
  // The four parts are joined with one space between each pair, so an empty third part leaves two
  // spaces in a row. Collapsing them would make the name differ from the expected text.
  EXPECT_EQ(present->item(0)->text(), u("سالم علي  الحربي")) << "an empty name part keeps its spaces";
}

TEST_F(RegisterWindowTest, ChoosingTheThirdSchoolMakesItsFileTheActiveOne) {
  // Opened first and never told to choose, so it can show at the end that the other register's
  // choice did not move it.
  registers::RegisterWindow* lateness = open(RegisterKind::Lateness);
  registers::RegisterWindow* absence = open(RegisterKind::Absence);
  auto* chooser = child<QComboBox>(absence, "Combo1");

  // Typing into the chooser runs nothing.
  const int before = schoolOpens("1") + schoolOpens("7");
  chooser->lineEdit()->selectAll();
  apptest::typeText(chooser->lineEdit(), u("ثانوية الفاروق"));
  QTest::keyClick(chooser->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(chooser->currentIndex(), 0);
  EXPECT_EQ(schoolOpens("1") + schoolOpens("7"), before) << "typing a school's name and Enter choose nothing";
  EXPECT_EQ(program.active().schoolDatabasePath(), apptest::schoolPath("1"));

  // Choosing from the list: the popup's third row.
  chooser->showPopup();
  QAbstractItemView* view = chooser->view();
  // A click in the popup goes through the same path as a user's choice: Qt sets the index and
  // emits activated, so neither has to be done by hand.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 0)).center());
  EXPECT_EQ(chooser->currentIndex(), 2);
  EXPECT_EQ(program.active().schoolDatabasePath(), apptest::schoolPath("7"));
  EXPECT_EQ(program.active().currentAcademicYear(), "1446/1447");
  // Three employees instead of six, starting with 701: the list and the hidden numbers were both
  // replaced.
  EXPECT_EQ(child<QListWidget>(absence, "List2")->count(), 3);
  EXPECT_EQ(child<QListWidget>(absence, "List4")->item(0)->text(), "701");
  // The other register keeps acting on the school its roster shows until it chooses again.
  EXPECT_EQ(lateness->session().schoolPath(), apptest::schoolPath("1"));
  EXPECT_EQ(absence->session().schoolPath(), apptest::schoolPath("7"));
}

// The chooser runs the school selection only when an entry is chosen from its list: typing a
// school's name, or the beginning of one, and leaving the box with Tab or a click elsewhere runs
// nothing and keeps the text as typed.
TEST_F(RegisterWindowTest, TypingASchoolsNameAndLeavingTheChooserSelectsNothing) {
  struct Case {
    const char* typed;
    const char* leave;  // "tab" or "click"
  };
  // Two full names, the beginning of one and another school's name, spread over both ways of
  // leaving. The partial name matters because an editable QComboBox completes inline by default,
  // which would change the typed text.
  const Case cases[] = {
      {"ثانوية الفاروق", "tab"}, {"ثانوية الفاروق", "click"}, {"ثانوية", "tab"}, {"مدرسة النور المتوسطة", "click"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + c.leave);
    ProgramHarness fresh(apptest::makeSchools(apptest::threeSchools()));
    registers::RegisterWindow* window = fresh.press("Command1", RegisterKind::Absence);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* chooser = child<QComboBox>(window, "Combo1");
    // Neither school 2 nor school 7 has been chosen, so any rise in this sum means that the typed
    // text was taken as a choice.
    const int opens = fresh.stores().openCount(apptest::schoolPath("2")) +
                      fresh.stores().openCount(apptest::schoolPath("7"));
    chooser->setFocus(Qt::TabFocusReason);
    // Selecting everything makes the typed text replace the first school's name instead of being
    // added to it.
    chooser->lineEdit()->selectAll();
    apptest::typeText(chooser->lineEdit(), u(c.typed));
    if (std::string(c.leave) == "tab") {
      QTest::keyClick(chooser->lineEdit(), Qt::Key_Tab);
    } else {
      auto* day = child<QLineEdit>(window, "Text1_0");
      QTest::mouseClick(day, Qt::LeftButton, {}, day->rect().center());
    }
    EXPECT_FALSE(chooser->hasFocus());
    // The name in the box and the school in use may differ after this. The index, the active path
    // and the session below all stay with the first school.
    EXPECT_EQ(chooser->currentText(), u(c.typed)) << "the typed text is not rewritten";
    EXPECT_EQ(chooser->currentIndex(), 0);
    EXPECT_EQ(fresh.stores().openCount(apptest::schoolPath("2")) + fresh.stores().openCount(apptest::schoolPath("7")),
              opens);
    EXPECT_EQ(fresh.active().schoolDatabasePath(), apptest::schoolPath("1"));
    EXPECT_EQ(window->session().schoolPath(), apptest::schoolPath("1"));
  }
}

// The wheel turns the chooser and the kind list only when the operator has put the focus there.
TEST_F(RegisterWindowTest, TheWheelTurnsAChooserOnlyWhenItHasTheFocus) {
  registers::RegisterWindow* window = open(RegisterKind::Lateness);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // Sends one notch downwards: 120 units are one step of an ordinary wheel, and the negative sign
  // moves a combo box to its next entry. The event goes straight to the widget, so the real
  // pointer position does not matter.
  auto wheel = [](QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    QWheelEvent down(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                     false);
    QApplication::sendEvent(w, &down);
  };
  for (const char* name : {"Combo1", "Combo2"}) {
    SCOPED_TRACE(name);
    auto* box = child<QComboBox>(window, name);
    box->setCurrentIndex(0);
    // Moves the focus to the day box, so that the first turn meets a chooser without it.
    child<QWidget>(window, "Text1_0")->setFocus(Qt::TabFocusReason);
    const int opens = schoolOpens("2");
    wheel(box);
    EXPECT_EQ(box->currentIndex(), 0) << "without the focus";
    box->setFocus(Qt::TabFocusReason);
    wheel(box);
    EXPECT_EQ(box->currentIndex(), 1) << "with the focus";
    if (std::string(name) == "Combo1") {
      // Index 1 is the school with code 2, so the turn has to open that file. Combo2 picks only a
      // kind and has no file to check.
      EXPECT_GT(schoolOpens("2"), opens) << "a turn is a choice";
    }
  }
}

// A refused school code leaves nothing of the previous school behind the refused name: the
// lists, the counters and the school path are cleared, and a date typed or a click afterwards
// touches no file.
TEST_F(RegisterWindowTest, ARefusedSchoolCodeLeavesNothingOfThePreviousSchool) {
  auto schools = apptest::threeSchools();
  // The code becomes part of a file path, and this one would lead out of the program's folder. It
  // stands in the second row, so the window still loads normally with the first school.
  schools[1].code = "../x";
  ProgramHarness risky(apptest::makeSchools(schools));
  registers::RegisterWindow* window = risky.press("Command2", RegisterKind::Lateness);
  auto* chooser = child<QComboBox>(window, "Combo1");
  auto* present = child<widgets::CheckList>(window, "List2");
  ASSERT_EQ(present->count(), 6);
  // A tick is left in place on purpose. If the list were not emptied, the add pressed later would
  // have an employee to record.
  present->setTicked(0, true);

  chooser->setCurrentIndex(1);
  apptest::SeenMessageBox refused = apptest::answerMessageBox([&] { Q_EMIT chooser->activated(1); });
  EXPECT_EQ(refused.count, 1);
  EXPECT_EQ(present->count(), 0);
  EXPECT_EQ(child<QListWidget>(window, "List3")->count(), 0);
  EXPECT_EQ(child<QListWidget>(window, "List5")->count(), 0);
  EXPECT_EQ(child<QLabel>(window, "Label2_0")->text(), "0");
  EXPECT_EQ(window->session().schoolPath(), "");

  // Counts are taken after the refusal, so the reads of the normal load are not included.
  data::MemoryStore& first = *risky.stores().find(apptest::schoolPath("1"));
  const int opens = risky.stores().openCount(apptest::schoolPath("1"));
  const int writes = first.writeCount();
  // A date change, an add and a removal, each of which would normally reach the file. They run
  // under the answerer so that an unexpected box is recorded and fails the check instead of
  // waiting for an operator.
  apptest::SeenMessageBox after = apptest::answerMessageBox([&] {
    child<QLineEdit>(window, "Text1_0")->setText("8");
    QTest::mouseClick(child<QPushButton>(window, "Command1"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(window, "Command4"), Qt::LeftButton);
  });
  EXPECT_FALSE(after.seen) << after.text.toStdString();
  EXPECT_EQ(present->count(), 0);
  EXPECT_EQ(risky.stores().openCount(apptest::schoolPath("1")), opens);
  EXPECT_EQ(first.writeCount(), writes);
}

// Enter on a focused command button presses it, either Enter key; Space keeps working.
TEST_F(RegisterWindowTest, EnterOnAFocusedButtonPressesIt) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  // Return is the key of the main block and Enter that of the number pad, which arrives with the
  // keypad modifier. A check for no modifiers at all would miss the second.
  const Case cases[] = {
      {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, Qt::NoModifier}};
  registers::RegisterWindow* window = open(RegisterKind::Absence);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  auto* present = child<widgets::CheckList>(window, "List2");
  auto* recorded = child<QListWidget>(window, "List3");
  auto* add = child<QPushButton>(window, "Command1");
  for (const Case& c : cases) {
    SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
    const int before = recorded->count();
    // The list closes up after each add, so row 0 is a new employee every time. Three passes use
    // three of the six and leave enough for the last step.
    present->setTicked(0, true);
    add->setFocus(Qt::TabFocusReason);
    QTest::keyClick(add, c.key, c.modifiers);
    EXPECT_EQ(recorded->count(), before + 1);
  }
  // Enter with Ctrl is a shortcut, not a press.
  const int before = recorded->count();
  // The tick makes the negative check meaningful: with nothing ticked, a press would add no row
  // either.
  present->setTicked(0, true);
  QTest::keyClick(add, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(recorded->count(), before);
}

// The text of a box is selected when the focus moves to it inside the window, not when the
// window becomes active again: typing "1", switching to another window and back, then "5" gives
// "15".
TEST_F(RegisterWindowTest, ComingBackToTheWindowKeepsWhatWasTyped) {
  registers::RegisterWindow* window = open(RegisterKind::Lateness);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // One box from each group: the date, the free text and the duration.
  for (const char* name : {"Text1_2", "Text2", "Text3_0"}) {
    SCOPED_TRACE(name);
    auto* box = child<QLineEdit>(window, name);
    box->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClicks(box, "1");
    ASSERT_EQ(box->text(), "1");
    // A window switch reaches the box as a focus-out and focus-in pair with the active-window
    // reason. Sending the pair directly avoids relying on a second window and the platform's
    // window manager.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(box, &away);
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(box, &back);
    // Had the return selected the text again, this 5 would replace the 1 and leave "5".
    QTest::keyClicks(box, "5");
    EXPECT_EQ(box->text(), "15");
    // A Tab into the box still selects all of it.
    child<QWidget>(window, "Command2")->setFocus(Qt::TabFocusReason);
    // The reason tells the two cases apart: arriving by Tab or Shift+Tab selects the text, while
    // coming back with the window does not.
    box->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(box->selectedText(), "15");
  }
}

// What typing does to a date box: the filter, the length limit, and one refresh per change.
TEST_F(RegisterWindowTest, DateBoxesTakeDigitsOnlyAndEveryChangeRefreshes) {
  registers::RegisterWindow* window = open(RegisterKind::Absence);
  // Each case starts from a given text with the cursor at the end, sends the keys in order, and
  // names the final text and the number of refreshes.
  struct Case {
    const char* box;
    const char* before;
    std::vector<std::pair<Qt::Key, const char*>> keys;  // key, text it carries
    const char* after;
    int refreshes;
  };
  // In the third case 1 and 5 each change the text and 9 meets the limit of two, giving 2
  // refreshes. In the last, Delete turns 1448 into 144 and 7 makes 1447, again 2. Backspace is
  // refused in these boxes while Delete works, and a full box takes no digit even in the middle.
  const Case cases[] = {
      {"Text1_0", "7", {{Qt::Key_A, "a"}, {Qt::Key_unknown, "ب"}, {Qt::Key_Minus, "-"}}, "7", 0},
      {"Text1_0", "7", {{Qt::Key_Backspace, "\b"}, {Qt::Key_Return, "\r"}, {Qt::Key_Space, " "}}, "7", 0},
      {"Text1_0", "", {{Qt::Key_1, "1"}, {Qt::Key_5, "5"}, {Qt::Key_9, "9"}}, "15", 2},
      {"Text1_1", "12", {{Qt::Key_Home, ""}, {Qt::Key_Delete, ""}}, "2", 1},
      {"Text1_1", "12", {{Qt::Key_Left, ""}, {Qt::Key_3, "3"}}, "12", 0},
      {"Text1_2", "144", {{Qt::Key_End, ""}, {Qt::Key_8, "8"}, {Qt::Key_0, "0"}}, "1448", 1},
      {"Text1_2", "1448", {{Qt::Key_End, ""}, {Qt::Key_Left, ""}, {Qt::Key_Delete, ""}, {Qt::Key_7, "7"}}, "1447", 2},
  };
  for (const Case& c : cases) {
    auto* box = child<QLineEdit>(window, c.box);
    // This may itself cause a refresh, so it comes before the count is taken.
    box->setText(QString::fromUtf8(c.before));
    box->deselect();
    box->setCursorPosition(box->text().size());
    const int opens = schoolOpens("1");
    for (const auto& [key, text] : c.keys)
      QTest::sendKeyEvent(QTest::Click, box, key, QString::fromUtf8(text), Qt::NoModifier);
    EXPECT_EQ(box->text(), QString::fromUtf8(c.after)) << c.box << " from " << c.before;
    // The comparison is exact, so a refresh has to open the file once. A second open within one
    // refresh would fail here even with the right text.
    EXPECT_EQ(schoolOpens("1") - opens, c.refreshes) << c.box << " from " << c.before;
  }
}

TEST_F(RegisterWindowTest, FocusSelectsTheWholeBoxSoTypingReplacesIt) {
  // Written before the window opens, so that the load already finds employee 103 late today.
  apptest::addLateness(*program.stores().find(apptest::schoolPath("1")), "103", 1, apptest::kTodayDay,
                       apptest::kTodayMonth, apptest::kTodayYear, 1, "");
  registers::RegisterWindow* window = open(RegisterKind::Lateness);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  EXPECT_EQ(child<QListWidget>(window, "List3")->count(), 1);

  auto* year = child<QLineEdit>(window, "Text1_2");
  ASSERT_EQ(year->text(), "1448");
  // Focus starts in the month box so that a real Tab key leads to the year. This checks the tab
  // order along with the selection.
  child<QWidget>(window, "Text1_1")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), year);
  EXPECT_EQ(year->selectedText(), "1448");
  QTest::keyClicks(year, "1");
  EXPECT_EQ(year->text(), "1");
  // Year 1 is what the box holds after a single key. No lateness is stored for it, so the late
  // list empties and all six count as present.
  EXPECT_EQ(child<QListWidget>(window, "List3")->count(), 0) << "refreshed for year 1";
  EXPECT_EQ(child<QLabel>(window, "Label2_0")->text(), "6");

  // A click into a box selects all of it as well; so does focus for the other boxes.
  auto* day = child<QLineEdit>(window, "Text1_0");
  QTest::mouseClick(day, Qt::LeftButton, {}, day->rect().center());
  EXPECT_EQ(day->selectedText(), "7");
  for (const char* name : {"Text2", "Text3_1", "Text3_0"}) {
    auto* box = child<QLineEdit>(window, name);
    // Set before the focus arrives, since the selection covers the text the box holds at that
    // moment.
    box->setText("12");
    box->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(box->selectedText(), "12") << name;
  }
}

TEST_F(RegisterWindowTest, APasteIntoADateBoxKeepsItsDigits) {
  registers::RegisterWindow* window = open(RegisterKind::Absence);
  auto* year = child<widgets::DigitBox>(window, "Text1_2");
  year->clear();
  // Arabic-Indic digits are not among the ten the boxes take.
  QApplication::clipboard()->setText(u("١٤ 14ab4x9"));
  // The caller owns the menu, so the smart pointer deletes it at the end of the test.
  std::unique_ptr<QMenu> menu(year->createDigitContextMenu());
  // Found by object name and not by caption, which would change with the language.
  auto* paste = menu->findChild<QAction*>("edit-paste");
  ASSERT_NE(paste, nullptr);
  paste->trigger();
  EXPECT_EQ(year->text(), "1449") << "digits picked before the length limit cuts";

  QApplication::clipboard()->setText("x2y0");
  // The box is full with 1449, so the selection has to be replaced for the paste to fit.
  // Shift+Insert takes the keyboard path to the paste, where the menu was used before.
  year->selectAll();
  QTest::keyClick(year, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(year->text(), "20");
}

TEST_F(RegisterWindowTest, DurationBoxesFilterLikeDateBoxesButTheirChangeRunsNothing) {
  registers::RegisterWindow* window = open(RegisterKind::Lateness);
  for (const char* name : {"Text3_1", "Text3_0"}) {
    auto* box = child<QLineEdit>(window, name);
    box->selectAll();
    const int opens = schoolOpens("1");
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_A, "a", Qt::NoModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    // All of 00 is selected, yet neither the letter nor Backspace removes it: a refused key must
    // not delete the selection either.
    EXPECT_EQ(box->text(), "00") << name;
    // The 4 replaces the selected 00, the 5 follows, and the 9 exceeds the two characters allowed.
    QTest::keyClicks(box, "459");
    EXPECT_EQ(box->text(), "45") << name;
    EXPECT_EQ(schoolOpens("1"), opens) << name;
  }
}

TEST_F(RegisterWindowTest, AMissingSchoolFileIsOneMessageAndTheProgramGoesOn) {
  // Choosing a school whose file is gone.
  program.stores().erase(apptest::schoolPath("7"));
  registers::RegisterWindow* window = open(RegisterKind::Absence);
  auto* chooser = child<QComboBox>(window, "Combo1");
  // The index is not set beforehand. The row reaches the window as the signal's argument, as the
  // message naming school 7 shows.
  apptest::SeenMessageBox box = apptest::answerMessageBox([&] { Q_EMIT chooser->activated(2); });
  ASSERT_TRUE(box.seen);
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.title, u("خطأ"));
  EXPECT_TRUE(box.text.contains(QString::fromStdString(apptest::schoolPath("7")))) << box.text.toStdString();
  EXPECT_EQ(box.count, 1);
  EXPECT_EQ(program.programEnds(), 0);
  EXPECT_TRUE(window->isVisible());
  // The six names of the first school must not stay under a choice that failed, or ticks would
  // seem to belong to the school just chosen.
  EXPECT_EQ(child<QListWidget>(window, "List2")->count(), 0);
  EXPECT_EQ(child<QLabel>(window, "Label2_0")->text(), "0");

  // The first school's file gone: the load meets it at the school choice and at every refresh
  // after it, and the operator is told once; the register opens empty.
  program.stores().erase(apptest::schoolPath("1"));
  registers::RegisterWindow* lateness = nullptr;
  // The load happens inside press, so the window has to be opened within the answered action and
  // handed out through the captured pointer.
  box = apptest::answerMessageBox([&] { lateness = open(RegisterKind::Lateness); });
  ASSERT_NE(lateness, nullptr);
  EXPECT_TRUE(lateness->isVisible());
  EXPECT_EQ(box.count, 1) << "one message, not one per step of the load";
  EXPECT_TRUE(box.text.contains(QString::fromStdString(apptest::schoolPath("1")))) << box.text.toStdString();
  EXPECT_EQ(program.programEnds(), 0);
}

}  // namespace
