// The history windows offscreen: opened modally, names in Arabic order, a click rebuilds the grid,
// the scroll bar brings every row into view, and every control stands where it was designed.
#include <algorithm>

#include <cstdlib>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "data/arabic_collator.h"
#include "data/memory_store.h"
#include "history_school.h"
#include "reports/history_dialog.h"
#include "reports/history_layout.h"
#include "reports/history_window.h"
#include "widgets/window_caption.h"

namespace reports {
namespace {

using data::RegisterKind;
using reports_test::addAbsence;
using reports_test::addLateness;
using reports_test::durationOf;

const std::string kPath = "/school/m7AREF.mdb";

QString qs(const std::string& s) { return QString::fromUtf8(s.c_str()); }

// Roster in the employee table's order, deliberately not alphabetical.
const std::vector<std::string> kNames = {"زياد محمد", "أحمد علي", "ثامر سعد", "بكر خالد"};
const std::vector<std::string> kNumbers = {"4", "1", "3", "2"};

struct School {
  data::MemoryStoreOpener opener;
  std::shared_ptr<data::MemoryStore> store;
  School() {
    store = reports_test::makeSchool(kPath);
    opener.put(store);
  }
};

QStringList listed(const QListWidget* list) {
  QStringList names;
  for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
  return names;
}

// The rows of a cell array on show: visible cells named Label2_0, Label2_1 ...
int members(const QWidget* window, const QString& array) {
  int n = 0;
  for (const QLabel* label : window->findChildren<QLabel*>()) {
    bool numbered = false;
    QString name = label->objectName();
    if (name.startsWith(array + "_")) name.mid(array.size() + 1).toInt(&numbered);
    if (numbered && label->isVisible()) ++n;
  }
  return n;
}

QLabel* cell(const QWidget* window, const QString& array, int member) {
  return window->findChild<QLabel*>(array + "_" + QString::number(member));
}

void clickName(HistoryWindow& window, const std::string& name) {
  auto* list = window.findChild<QListWidget*>("List1");
  QList<QListWidgetItem*> found = list->findItems(qs(name), Qt::MatchExactly);
  ASSERT_FALSE(found.isEmpty()) << name;
  QRect where = list->visualItemRect(found.first());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, where.center());
}

// Every control, at its designed place in pixels (twips / 15), Left from the left edge.
TEST(HistoryWindow, ControlsStandWhereDesigned) {
  for (RegisterKind kind : {RegisterKind::Lateness, RegisterKind::Absence}) {
    const HistoryLayout& l = historyLayout(kind);
    SCOPED_TRACE(l.windowName);
    School school;
    addLateness(*school.store, {"1", 1, {}, int16_t{1}, durationOf(5), ""});
    addAbsence(*school.store, {"1", 1, {}, int16_t{1}, ""});
    HistoryWindow window(kind, kNames, kNumbers);
    window.load(school.opener, kPath);
    window.show();

    EXPECT_EQ(window.objectName(), qs(l.windowName));
    EXPECT_EQ(window.windowTitle(), qs(l.caption));
    EXPECT_EQ(window.size(), QSize(l.clientWidth / 15, l.clientHeight / 15));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft);
    EXPECT_FALSE(window.windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);

    struct Place {
      std::string name;
      TwipRect at;
      std::string caption;  // empty: not checked
    };
    std::vector<Place> places = {{"List1", l.list, ""},
                                 {"Label1_8", l.listHeading, kListHeadingCaption},
                                 {"Picture1", l.grid, ""},
                                 {"VScroll1", l.scrollBar, ""}};
    for (const HistoryColumn& c : l.columns)
      places.push_back({c.headerName, {c.headerLeft, l.headerTop, c.headerWidth, l.headerHeight}, c.headerCaption});
    for (const HistoryTotal& t : l.totals) {
      places.push_back({t.captionName, t.captionRect, t.caption});
      places.push_back({t.valueName, t.valueRect, ""});
    }
    for (const Place& p : places) {
      auto* w = window.findChild<QWidget*>(qs(p.name));
      ASSERT_NE(w, nullptr) << p.name;
      EXPECT_EQ(w->geometry(), QRect(p.at.left / 15, p.at.top / 15, p.at.width / 15, p.at.height / 15)) << p.name;
      if (!p.caption.empty()) {
        EXPECT_EQ(qobject_cast<QLabel*>(w)->text(), qs(p.caption)) << p.name;
      }
      // A header or total caption shows whole, the dots below its letters included.
      if (auto* caption = qobject_cast<widgets::CaptionLabel*>(w)) {
        const QRectF ink = caption->inkArea();
        EXPECT_TRUE(QRectF(caption->contentsRect()).contains(ink))
            << p.name << ": ink " << ink.left() << "," << ink.top() << " " << ink.width() << "x" << ink.height() << " in "
            << caption->contentsRect().width() << "x" << caption->contentsRect().height();
      } else if (p.name.rfind("Label", 0) == 0 && !p.caption.empty()) {
        ADD_FAILURE() << p.name << " is not drawn as a caption";
      }
    }

    // The template row lies at the top of Picture1, each column at its Left and Width.
    auto* picture = window.findChild<QWidget*>("Picture1");
    for (const HistoryColumn& c : l.columns) {
      QLabel* tmpl = cell(&window, qs(c.cellName), 0);
      ASSERT_NE(tmpl, nullptr) << c.cellName;
      EXPECT_TRUE(tmpl->isVisible()) << c.cellName;
      QPoint topLeft = tmpl->mapTo(picture, QPoint(0, 0));
      EXPECT_EQ(QRect(topLeft, tmpl->size()), QRect(c.cellLeft / 15, 0, c.cellWidth / 15, 17)) << c.cellName;
      Qt::Alignment h = tmpl->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute);
      EXPECT_EQ(h, c.alignment == CellAlignment::Right ? (Qt::AlignRight | Qt::AlignAbsolute) : Qt::AlignHCenter)
          << c.cellName;
    }
    EXPECT_EQ(picture->palette().color(QPalette::Window), QColor(192, 192, 192));
  }
}

// The details button's call: the window is modal to the whole program, centred on the opener,
// lists the names in Arabic order and opens on the first name's history.
TEST(HistoryWindow, OpensModallyOverTheOpenerOnTheFirstName) {
  School school;
  for (int i = 1; i <= 2; ++i) addLateness(*school.store, {"1", double(i), {}, int16_t{1}, durationOf(30), ""});
  QWidget opener;
  opener.setGeometry(100, 80, 900, 600);
  auto* other = new QPushButton("other", &opener);
  int otherClicks = 0;
  QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
  opener.show();
  // The same click reaches the button while nothing modal is open, so the check below can fail.
  QTest::mouseClick(opener.windowHandle(), Qt::LeftButton, Qt::NoModifier, other->geometry().center());
  ASSERT_EQ(otherClicks, 1);
  otherClicks = 0;

  bool inspected = false;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->objectName(), "Form4");
    EXPECT_EQ(modal->windowModality(), Qt::ApplicationModal);
    const QPoint off = modal->frameGeometry().center() - opener.frameGeometry().center();
    EXPECT_LE(std::abs(off.x()), 1);
    EXPECT_LE(std::abs(off.y()), 1);

    // Through the opener's native window, as the operator's click arrives: blocked by the modal.
    QTest::mouseClick(opener.windowHandle(), Qt::LeftButton, Qt::NoModifier, other->geometry().center());
    EXPECT_EQ(otherClicks, 0);  // the opener takes no input while the history is open

    auto* list = modal->findChild<QListWidget*>("List1");
    std::vector<std::string> sorted = kNames;
    data::sortArabic(sorted);
    QStringList expected;
    for (const auto& n : sorted) expected << qs(n);
    EXPECT_EQ(listed(list), expected);
    EXPECT_EQ(listed(list).first(), qs("أحمد علي"));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(members(modal, "Label2"), 2);
    EXPECT_EQ(cell(modal, "Label5", 1)->text(), "30");
    EXPECT_EQ(modal->findChild<QLabel*>("Label8_0")->text(), "1:0");
    inspected = true;
    modal->close();
  });
  showHistory(&opener, RegisterKind::Lateness, kNames, kNumbers, school.opener, kPath);
  EXPECT_TRUE(inspected);
  EXPECT_EQ(school.opener.openCount(kPath), 1);
}

// Each click rebuilds the grid from the template row: ten rows, then three, then none.
TEST(HistoryWindow, AClickRebuildsTheGrid) {
  School school;
  for (int i = 1; i <= 10; ++i) addAbsence(*school.store, {"3", double(i), {}, int16_t(i % 2 ? 1 : 2), ""});
  for (int i = 1; i <= 3; ++i) addAbsence(*school.store, {"2", double(i), {}, int16_t{1}, "ملاحظة"});
  HistoryWindow window(RegisterKind::Absence, kNames, kNumbers);
  window.load(school.opener, kPath);
  window.show();

  clickName(window, "ثامر سعد");
  EXPECT_EQ(members(&window, "Label2"), 10);
  EXPECT_EQ(members(&window, "Label6"), 10);
  EXPECT_EQ(cell(&window, "Label2", 9)->text(), "10");
  EXPECT_EQ(window.findChild<QLabel*>("Label8_0")->text(), "5");
  EXPECT_EQ(window.findChild<QLabel*>("Label8_2")->text(), "10");

  clickName(window, "بكر خالد");
  EXPECT_EQ(window.rowCount(), 3);
  for (const char* array : {"Label2", "Label3", "Label4", "Label6"}) EXPECT_EQ(members(&window, array), 3) << array;
  EXPECT_EQ(cell(&window, "Label6", 2)->text(), "ملاحظة");
  EXPECT_EQ(cell(&window, "Label2", 2)->y(), 34);
  EXPECT_EQ(window.findChild<QLabel*>("Label8_0")->text(), "3");
  EXPECT_EQ(window.findChild<QLabel*>("Label8_1")->text(), "0");
  EXPECT_EQ(window.findChild<QLabel*>("Label8_2")->text(), "3");

  clickName(window, "زياد محمد");  // no rows
  EXPECT_EQ(window.rowCount(), 0);
  EXPECT_EQ(members(&window, "Label2"), 0);
  ASSERT_NE(cell(&window, "Label2", 0), nullptr);
  EXPECT_FALSE(cell(&window, "Label2", 0)->isVisible());
  for (const char* total : {"Label8_0", "Label8_1", "Label8_2"})
    EXPECT_EQ(window.findChild<QLabel*>(total)->text(), "0") << total;
}

// Past 129 rows the scroll bar still works, and its far end brings the last row to the top of
// the grid.
TEST(HistoryWindow, TheScrollBarReachesTheLastRow) {
  School school;
  for (int i = 1; i <= 300; ++i) addLateness(*school.store, {"1", double(i), {}, int16_t{1}, durationOf(1), ""});
  HistoryWindow window(RegisterKind::Lateness, kNames, kNumbers);
  window.load(school.opener, kPath);
  window.show();
  auto* picture = window.findChild<QWidget*>("Picture1");
  auto* bar = window.findChild<QScrollBar*>("VScroll1");
  // Whether row `member` is wholly in view inside Picture1.
  auto shown = [&](int member) {
    QLabel* c = cell(&window, "Label2", member);
    if (c == nullptr || !c->isVisible()) return false;
    QRect inPicture(c->mapTo(picture, QPoint(0, 0)), c->size());
    return picture->rect().contains(inPicture);
  };
  ASSERT_EQ(window.rowCount(), 300);
  EXPECT_EQ(bar->maximum(), 255 * 299);
  EXPECT_TRUE(shown(0));
  EXPECT_TRUE(shown(15));
  EXPECT_FALSE(shown(16));
  EXPECT_FALSE(shown(299));

  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_FALSE(shown(0));
  EXPECT_TRUE(shown(16));

  // Between two rows: the first and the last set are cut, the rows between show their own texts.
  bar->setValue(255 * 5 + 100);
  EXPECT_FALSE(shown(5));
  for (int row = 6; row <= 20; ++row) {
    ASSERT_TRUE(shown(row)) << row;
    EXPECT_EQ(cell(&window, "Label2", row)->text(), QString::number(row + 1)) << row;
    EXPECT_EQ(cell(&window, "Label2", row)->mapTo(picture, QPoint(0, 0)).y(), 17 * row - 91) << row;
  }
  EXPECT_FALSE(shown(21));

  // Stepping down the whole range shows every row whole at some point, each with its own serial.
  std::vector<bool> seen(300, false);
  bar->setValue(0);
  for (;;) {
    for (int row = 0; row < 300; ++row)
      if (shown(row) && cell(&window, "Label2", row)->text() == QString::number(row + 1)) seen[row] = true;
    if (bar->value() == bar->maximum()) break;
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 300);

  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_TRUE(shown(299));
  EXPECT_EQ(cell(&window, "Label2", 299)->mapTo(picture, QPoint(0, 0)).y(), 0);
  EXPECT_EQ(cell(&window, "Label2", 299)->text(), "300");
  EXPECT_EQ(window.findChild<QLabel*>("Label8_0")->text(), "5:0");

  // Another employee starts again from the first row.
  addLateness(*school.store, {"2", 1, {}, int16_t{2}, durationOf(65), ""});
  clickName(window, "بكر خالد");
  EXPECT_EQ(bar->value(), 0);
  EXPECT_TRUE(shown(0));
  EXPECT_EQ(cell(&window, "Label5", 0)->text(), "65");
  EXPECT_EQ(window.findChild<QLabel*>("Label8_0")->text(), "1:5");
}

TEST(HistoryWindow, EmptyRosterShowsNoTemplate) {
  School school;
  HistoryWindow window(RegisterKind::Lateness, {}, {});
  window.load(school.opener, kPath);
  window.show();
  EXPECT_EQ(window.findChild<QListWidget*>("List1")->count(), 0);
  EXPECT_FALSE(cell(&window, "Label2", 0)->isVisible());
  EXPECT_EQ(window.findChild<QLabel*>("Label8_0")->text(), "0");
}

// A database that cannot be opened is told once; the names are still listed, no row shows.
TEST(HistoryWindow, UnopenableDatabaseIsToldAndTheWindowStillOpens) {
  data::MemoryStoreOpener nothing;
  HistoryWindow window(RegisterKind::Absence, kNames, kNumbers);
  QStringList told;
  window.setProblemReporter([&](const QString& text) { told << text; });
  window.load(nothing, "/school/missing.mdb");
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains("/school/missing.mdb"));
  EXPECT_EQ(window.findChild<QListWidget*>("List1")->count(), 4);
  EXPECT_EQ(window.rowCount(), 0);
}

// A table that cannot be read is told at each click and shows no rows, not the previous ones.
TEST(HistoryWindow, RefusedQueryShowsNoRows) {
  School school;
  addAbsence(*school.store, {"1", 1, {}, int16_t{1}, ""});
  HistoryWindow window(RegisterKind::Absence, kNames, kNumbers);
  QStringList told;
  window.setProblemReporter([&](const QString& text) { told << text; });
  window.load(school.opener, kPath);
  EXPECT_EQ(window.rowCount(), 1);
  school.store->failSelectsOf("em_gheyab");
  clickName(window, "بكر خالد");
  EXPECT_EQ(window.rowCount(), 0);
  EXPECT_EQ(told.size(), 1);
  EXPECT_EQ(window.findChild<QLabel*>("Label8_2")->text(), "0");
}

// Every click of a name rebuilds the grid, also a click on the name already shown: a read that
// failed can be tried again without clicking another name first. A click that changes the name
// reads once.
TEST(HistoryWindow, EveryClickOfANameRebuildsItsGridOnce) {
  School school;
  addAbsence(*school.store, {"2", 1, {}, int16_t{1}, ""});
  HistoryWindow window(RegisterKind::Absence, kNames, kNumbers);
  QStringList told;
  window.setProblemReporter([&](const QString& text) { told << text; });
  window.load(school.opener, kPath);
  window.show();
  school.store->failSelectsOf("em_gheyab");
  clickName(window, "بكر خالد");
  EXPECT_EQ(window.rowCount(), 0);
  EXPECT_EQ(told.size(), 1) << "one click, one read";
  school.store->failSelectsOf("");
  clickName(window, "بكر خالد");
  EXPECT_EQ(window.rowCount(), 1) << "the same name clicked again is read again";
  EXPECT_EQ(window.findChild<QLabel*>("Label8_2")->text(), "1");
  school.store->failSelectsOf("em_gheyab");
  clickName(window, "بكر خالد");
  EXPECT_EQ(told.size(), 2);
}

// Two employees with the same full name are two entries, and each shows its own employee's rows.
TEST(HistoryWindow, EachOfTwoNamesakesShowsHisOwnRows) {
  School school;
  const std::vector<std::string> names = {"بكر خالد", "أحمد علي", "بكر خالد"};
  const std::vector<std::string> numbers = {"2", "1", "5"};
  addLateness(*school.store, {"2", 1, {}, int16_t{1}, durationOf(10), "الأول"});
  addLateness(*school.store, {"5", 1, {}, int16_t{1}, durationOf(20), "الثاني"});
  addLateness(*school.store, {"5", 2, {}, int16_t{1}, durationOf(30), "الثاني"});
  HistoryWindow window(RegisterKind::Lateness, names, numbers);
  window.load(school.opener, kPath);
  window.show();
  auto* list = window.findChild<QListWidget*>("List1");
  ASSERT_EQ(listed(list), (QStringList{qs("أحمد علي"), qs("بكر خالد"), qs("بكر خالد")}));
  struct Case {
    int row;
    int rows;
    const char* reason;
  };
  for (const Case& c : {Case{1, 1, "الأول"}, Case{2, 2, "الثاني"}, Case{1, 1, "الأول"}}) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(c.row)).center());
    EXPECT_EQ(window.rowCount(), c.rows) << "entry " << c.row;
    EXPECT_EQ(cell(&window, "Label6", 0)->text(), qs(c.reason)) << "entry " << c.row;
  }
}

// A name or reason holding an override it never closes is shown without it: in a list entry or a
// cell it would reorder whatever the row shows after it.
TEST(HistoryWindow, StrayBidiControlsAreNotShown) {
  School school;
  const std::string rlo = "\u202E";
  const std::vector<std::string> names = {rlo + "بكر خالد", "أحمد علي"};
  addLateness(*school.store, {"2", 1, {}, int16_t{1}, durationOf(10), rlo + "زحام" + rlo});
  HistoryWindow window(RegisterKind::Lateness, names, {"2", "1"});
  window.load(school.opener, kPath);
  window.show();
  auto* list = window.findChild<QListWidget*>("List1");
  ASSERT_EQ(listed(list), (QStringList{qs("أحمد علي"), qs("بكر خالد")}));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
  ASSERT_EQ(window.rowCount(), 1);
  EXPECT_EQ(cell(&window, "Label6", 0)->text(), qs("زحام"));
}

TEST(HistoryWindow, EscapeDoesNotClose) {
  School school;
  HistoryWindow window(RegisterKind::Lateness, kNames, kNumbers);
  window.load(school.opener, kPath);
  window.show();
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace reports
