// The main menu: its layout, focus, and how it opens, raises and ends with the registers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRawFont>
#include <QTest>
#include <QTimer>

#include "app/application_setup.h"
#include "program_harness.h"
#include "reports/history_window.h"

using apptest::child;
using apptest::ProgramHarness;
using data::RegisterKind;

namespace {

// Each test calls this for itself. The opener is shared with the harness, so a test can change the
// files in it first and hand over the same object.
std::shared_ptr<data::MemoryStoreOpener> schools() { return apptest::makeSchools(apptest::threeSchools()); }

// Places are given in pixels, at fifteen twips each: the 446 by 262 client area is 6690 by 3930
// twips.
TEST(MainMenu, LayoutInPixelsAtFifteenTwips) {
  ProgramHarness program(schools());
  QWidget& menu = program.menu();
  EXPECT_EQ(menu.objectName(), "Form1");
  EXPECT_EQ(menu.size(), QSize(446, 262));
  EXPECT_EQ(menu.minimumSize(), menu.maximumSize()) << "the menu is not resizable";
  EXPECT_FALSE(menu.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(menu.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(menu.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(menu.layoutDirection(), Qt::RightToLeft);
  EXPECT_FALSE(menu.windowIcon().isNull());
  // value(0) gives an invalid size when the icon offers none, so an icon without sizes fails this
  // check instead of indexing an empty list.
  EXPECT_EQ(menu.windowIcon().availableSizes().value(0), QSize(32, 32));

  struct Row {
    const char* name;
    QString caption;
    QRect place;
  };
  // The places count from the left edge although the layout is right-to-left: the first button, at
  // 240, stands to the right of the second, at 40.
  const Row rows[] = {
      {"Command1", QString::fromUtf8("الغياب"), QRect(240, 88, 169, 49)},
      {"Command2", QString::fromUtf8("التأخير"), QRect(40, 88, 169, 49)},
      {"Command3", QString::fromUtf8("خروج"), QRect(136, 160, 169, 49)},
  };
  for (const Row& row : rows) {
    auto* button = child<QPushButton>(&menu, row.name);
    ASSERT_NE(button, nullptr) << row.name;
    EXPECT_EQ(button->text(), row.caption) << row.name;
    EXPECT_EQ(button->geometry(), row.place) << row.name;
    EXPECT_TRUE(button->font().bold()) << row.name;
    // 15.75 * 96 / 72 is exactly 21, so no rounding hides a wrong size here.
    EXPECT_EQ(button->font().pixelSize(), 21) << row.name << ": 15.75 points at 96 dots per inch";
  }
  auto* image = child<QLabel>(&menu, "Image1");
  ASSERT_NE(image, nullptr);
  // The picture runs three pixels past the right and bottom edges: 449 against 446 and 265 against
  // 262.
  EXPECT_EQ(image->geometry(), QRect(0, 0, 449, 265)) << "wider and higher than the client area";
  EXPECT_TRUE(image->hasScaledContents());
  // The point (300, 110) lies inside both the first button (240 to 408 across, 88 to 136 down) and
  // the picture, so the answer shows which of them is on top.
  EXPECT_EQ(menu.childAt(300, 110), child<QPushButton>(&menu, "Command1")) << "buttons lie above the picture";
}

TEST(MainMenu, AbsenceButtonHasFocusAndTabWalksTheRow) {
  ProgramHarness program(schools());
  QWidget& menu = program.menu();
  menu.show();
  menu.activateWindow();
  // QApplication::focusWidget() is null while no window of the program is active, so the checks
  // below need the activation to have finished.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&menu));
  // The first name comes again at the end to prove that Tab wraps round. Each pass checks the
  // focus before it presses Tab, so the first entry is also the focus at opening.
  const char* order[] = {"Command1", "Command2", "Command3", "Command1"};
  for (const char* name : order) {
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(&menu, name)) << name;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
}

// Enter on a focused button presses it, as Space does: the absence button, which holds the focus
// when the menu opens, opens the absence register at once.
TEST(MainMenu, EnterOrSpaceOnTheFocusedButtonPressesIt) {
  const Qt::Key keys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space};
  for (Qt::Key key : keys) {
    SCOPED_TRACE(key);
    // A new harness for each key: a register opened by the previous key cannot satisfy the check
    // for this one.
    ProgramHarness program(schools());
    app::MainMenu& menu = program.menu();
    menu.show();
    menu.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menu));
    ASSERT_EQ(QApplication::focusWidget(), child<QPushButton>(&menu, "Command1"));
    // Key_Enter is the keypad's key and Qt reports it with the keypad modifier; Key_Return is the
    // main keyboard's.
    QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_NE(menu.openRegister(data::RegisterKind::Absence), nullptr);
    // Both kinds are asked for, so a key press that opened the wrong register, or both of them,
    // fails too.
    EXPECT_EQ(menu.openRegister(data::RegisterKind::Lateness), nullptr);
  }
}

TEST(MainMenu, OpensBothRegistersBesideItAndRaisesAnOpenOneWithoutReloading) {
  ProgramHarness program(schools());
  program.menu().show();
  auto* absence = program.press("Command1", RegisterKind::Absence);
  ASSERT_NE(absence, nullptr);
  EXPECT_EQ(absence->objectName(), "Form5");
  EXPECT_TRUE(absence->isVisible());
  EXPECT_FALSE(absence->isModal());
  EXPECT_EQ(absence->parentWidget(), nullptr) << "a register has no owner window";

  auto* lateness = program.press("Command2", RegisterKind::Lateness);
  ASSERT_NE(lateness, nullptr);
  EXPECT_EQ(lateness->objectName(), "Form3");
  EXPECT_TRUE(absence->isVisible());
  EXPECT_TRUE(lateness->isVisible());
  EXPECT_TRUE(program.menu().isVisible());

  // The operator changes the day and ticks a name; pressing the menu button again only raises.
  auto* day = child<QLineEdit>(absence, "Text1_0");
  day->setText("3");
  auto* present = child<QListWidget>(absence, "List2");
  ASSERT_GT(present->count(), 0);
  present->item(0)->setCheckState(Qt::Checked);
  // Counted after the first load, so the comparison at the end covers the second press alone. The
  // day and the tick set above would show a reload of the window's contents; this count shows a
  // reread of the registry.
  const int registryOpens = program.stores().openCount(apptest::registryPath());
  EXPECT_EQ(program.press("Command1", RegisterKind::Absence), absence);
  EXPECT_EQ(day->text(), "3");
  EXPECT_EQ(present->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(program.stores().openCount(apptest::registryPath()), registryOpens) << "no second load";
}

TEST(MainMenu, ARegisterClosedWithItsExitButtonLoadsAfreshWhenOpenedAgain) {
  ProgramHarness program(schools());
  program.menu().show();
  // A QPointer turns null when its object is destroyed, so the test can look at the register after
  // its exit without touching freed memory.
  QPointer<registers::RegisterWindow> first = program.press("Command1", RegisterKind::Absence);
  ASSERT_TRUE(first);
  // The typed year has to differ from kTodayYear, or the last check could not tell a fresh load
  // from text that was kept.
  child<QLineEdit>(first, "Text1_2")->setText("1430");
  QTest::mouseClick(child<QPushButton>(first, "Command2"), Qt::LeftButton);
  // A deferred delete waits for an event loop, and none is running here. Without this call the
  // register would still exist at the next line.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()) << "the exit button unloads the register";
  EXPECT_EQ(program.menu().openRegister(RegisterKind::Absence), nullptr);
  EXPECT_TRUE(program.menu().isVisible());
  EXPECT_EQ(program.programEnds(), 0);

  auto* second = program.press("Command1", RegisterKind::Absence);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(child<QLineEdit>(second, "Text1_2")->text(), QString::number(apptest::kTodayYear));
}

TEST(MainMenu, ClosingTheMenuInAnyWayEndsTheProgram) {
  for (const char* how : {"close box", "exit button"}) {
    ProgramHarness program(schools());
    program.menu().show();
    ASSERT_NE(program.press("Command1", RegisterKind::Absence), nullptr);
    ASSERT_NE(program.press("Command2", RegisterKind::Lateness), nullptr);
    if (std::string(how) == "close box") program.menu().close();
    else QTest::mouseClick(child<QPushButton>(&program.menu(), "Command3"), Qt::LeftButton);
    // Exactly one: a way out that reported the end from both the button and the closing of the
    // window would count two.
    EXPECT_EQ(program.programEnds(), 1) << how;
    EXPECT_FALSE(program.menu().isVisible()) << how;
  }
}

TEST(MainMenu, EndingTheProgramHidesEveryWindowWithoutClosingTheRegisters) {
  ProgramHarness program(schools());
  program.menu().show();
  QPointer<registers::RegisterWindow> absence = program.press("Command1", RegisterKind::Absence);
  QPointer<registers::RegisterWindow> lateness = program.press("Command2", RegisterKind::Lateness);
  // The program's own end, inside the program's event loop: the loop returns.
  QTimer::singleShot(0, [] { app::endProgramNow(); });
  // The timer fires only once this loop runs, since a request to quit made before exec() would
  // have no effect on it. If the ending did not stop the loop, the test would hang here.
  EXPECT_EQ(QApplication::exec(), 0);
  // Carries out any deletion still queued, so that the two pointers checked at the end prove the
  // registers were never marked for deletion.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
  // A close would have deleted them (they delete on close); ending skips their close handling.
  EXPECT_TRUE(absence);
  EXPECT_TRUE(lateness);
}

TEST(MainMenu, MissingRegistryShowsTheMessageAndEndsTheProgramWithoutARegister) {
  for (auto [button, kind] :
       {std::pair{"Command1", RegisterKind::Absence}, std::pair{"Command2", RegisterKind::Lateness}}) {
    auto stores = schools();
    // The registry goes before the harness is built, so the very first press already finds it
    // missing.
    stores->erase(apptest::registryPath());
    ProgramHarness program(stores);
    program.menu().show();
    registers::RegisterWindow* opened = nullptr;
    // The press runs inside the callback because the message appears during it. Its result comes
    // out through the captured variable, which stays null if no register opens.
    apptest::SeenMessageBox box = apptest::answerMessageBox([&] { opened = program.press(button, kind); });
    ASSERT_TRUE(box.seen) << button;
    EXPECT_EQ(box.text, QString::fromUtf8("هذا الملف غير موجود C:\\ziro95\\REP3.mdb"));
    EXPECT_EQ(box.title, QString::fromUtf8("خطأ"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(box.direction, Qt::RightToLeft) << "right-aligned text";
    EXPECT_EQ(program.programEnds(), 1) << button;
    EXPECT_EQ(opened, nullptr) << button;
    const QString form = kind == RegisterKind::Absence ? "Form5" : "Form3";
    // A register has no parent, so it must be looked for among the top-level windows and not below
    // the menu. One that exists but is hidden is allowed.
    for (QWidget* w : QApplication::topLevelWidgets())
      EXPECT_FALSE(w->objectName() == form && w->isVisible()) << "no register is shown";
    EXPECT_EQ(program.stores().openCount(apptest::registryPath()), 0) << "nothing else of the load runs";
  }
}

}  // namespace

namespace {

TEST(ApplicationSetup, RightToLeftArabicAndFontsThatDrawArabicLetters) {
  EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(QLocale().language(), QLocale::Arabic);
  // The fonts the windows ask for by name draw Arabic letters, installed or substituted.
  for (const char* family : {"Arial", "Tahoma", "MS Sans Serif"}) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(16);
    // A raw font stands for one physical font, so it shows whether the font chosen for this name
    // has the letters itself, without glyphs borrowed from a fallback font while drawing.
    const QRawFont raw = QRawFont::fromFont(font);
    EXPECT_TRUE(raw.supportsCharacter(QChar(0x0627))) << family << " drawn with " << raw.familyName().toStdString();
    EXPECT_TRUE(raw.supportsCharacter(QChar(0x0643))) << family;
  }
}

}  // namespace

namespace {

// One rule for fonts in every window: sizes in pixels as the controls are laid out (fifteen
// twips a pixel), never in points that a screen's reported density would scale apart from the
// layout; and every caption's text fits its label (it shrinks only where it would not).
TEST(WindowFonts, EveryWindowSizesInPixelsAndEveryCaptionFits) {
  ProgramHarness program(schools());
  app::MainMenu& menu = program.menu();
  menu.show();
  registers::RegisterWindow* lateness = program.press("Command2", data::RegisterKind::Lateness);
  registers::RegisterWindow* absence = program.press("Command1", data::RegisterKind::Absence);
  ASSERT_NE(lateness, nullptr);
  ASSERT_NE(absence, nullptr);
  const std::vector<std::string> names{"أحمد محمد علي الغامدي"}, numbers{"101"};
  // The two history windows are neither loaded nor shown: their labels and buttons are checked as
  // the constructor leaves them. The names and numbers are parallel lists, here of one employee.
  reports::HistoryWindow form4(data::RegisterKind::Lateness, names, numbers);
  reports::HistoryWindow form6(data::RegisterKind::Absence, names, numbers);
  const std::pair<const char*, QWidget*> windows[] = {
      {"Form1", &menu}, {"Form3", lateness}, {"Form5", absence}, {"Form4", &form4}, {"Form6", &form6}};
  for (const auto& [name, window] : windows) {
    int captions = 0;
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (qobject_cast<QLabel*>(w) == nullptr && qobject_cast<QPushButton*>(w) == nullptr) continue;
      const std::string control = std::string(name) + "." + w->objectName().toStdString();
      // pixelSize() is -1 for a font whose size was set in points, so a positive value proves the
      // size was given in pixels.
      EXPECT_GT(w->font().pixelSize(), 0) << control << " is sized in points";
      auto* label = qobject_cast<QLabel*>(w);
      // The width check is for labels named Label1_ and a suffix; buttons and other labels stop
      // here with their font checked.
      if (label == nullptr || !label->objectName().startsWith(QStringLiteral("Label1_"))) continue;
      ++captions;
      // The text is measured as one line in the label's own font, against the width left inside
      // its frame and margins. Equal widths still fit.
      EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->contentsRect().width())
          << control << " is cut off";
    }
    if (std::string(name) != "Form1") {
      // Guards against passing with nothing measured: if the labels were renamed, the loop would
      // skip them all without a failure. The menu is exempt because it need not have such
      // captions.
      EXPECT_GT(captions, 0) << name;
    }
  }
}

}  // namespace
