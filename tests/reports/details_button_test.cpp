// The registers' details button opens the matching history window over the register, modal to
// the whole program, with the register's roster and the rows of the school it shows.
#include <cstdlib>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "data/active_school.h"
#include "data/memory_store.h"
#include "data/school_tables.h"
#include "history_school.h"
#include "registers/register_window.h"
#include "reports/history_dialog.h"

namespace reports {
namespace {

using data::RegisterKind;

// The registry, the school file and the window context all build their paths from this one prefix,
// so they agree on where the files are.
const std::string kFolder = "/virtual/drive_c/ziro95";

QString qs(const std::string& s) { return QString::fromUtf8(s.c_str()); }

// A small installation with one registered school and two employees. context() hands out raw
// pointers to stores and active, so a Program must outlive the window built from it; the tests
// declare it before the window, since locals are destroyed in reverse order.
struct Program {
  data::MemoryStoreOpener stores;
  data::ActiveSchool active;
  std::shared_ptr<data::MemoryStore> school;

  Program() {
    auto registry = stores.create(kFolder + "/REP3.mdb");
    data::tables::addRegistryTables(*registry);
    EXPECT_TRUE(registry->append("MAR1", {{"mar1", std::string("مدرسة النور")}, {"code", std::string("7")}}).isOk());
    school = reports_test::makeSchool(kFolder + "/m7AREF.mdb");
    // The opener and this struct share the store, so the rows appended from here on are the ones
    // the register and its history read.
    stores.put(school);
    EXPECT_TRUE(school->append("sch_start1", {{"aamderasi", std::string("1448")}}).isOk());
    // Stored with يوسف first though بدر sorts before him, so a list left in store order fails the
    // order check.
    const std::vector<std::vector<std::string>> employees = {{"701", "يوسف", "أحمد", "علي", "الزهراني"},
                                                             {"702", "بدر", "سالم", "محمد", "الحربي"}};
    for (const auto& e : employees) {
      EXPECT_TRUE(school
                      ->append("em_empolyee",
                               {{"numberh", e[0]}, {"name1", e[1]}, {"name2", e[2]}, {"name3", e[3]}, {"name4", e[4]}})
                      .isOk());
    }
    // Only 702 gets rows. He sorts first in the history's list, so his cells show before anything
    // is selected, and 701 stays empty for the test that types its own entry.
    reports_test::addLateness(*school, {"702", 1, {}, int16_t{1}, reports_test::durationOf(65), ""});
    reports_test::addAbsence(*school, {"702", 1, {}, int16_t{2}, ""});
    reports_test::addAbsence(*school, {"702", 2, {}, int16_t{1}, ""});
  }

  registers::RegisterWindowContext context() {
    registers::RegisterWindowContext c;
    c.stores = &stores;
    c.activeSchool = &active;
    c.folder = kFolder;
    c.clock = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1797422400)); };
    c.endProgram = [] {};
    c.showHistory = &reports::showHistory;
    return c;
  }
};

TEST(DetailsButton, OpensTheHistoryOfEachRegisterModallyOverIt) {
  struct Case {
    RegisterKind kind;
    const char* window;
    std::vector<std::pair<const char*, const char*>> labels;  // what the first name shows
  };
  // 65 minutes give 65 / 60 = 1 and 65 % 60 = 5, hence 1:5. The absence rows hold excuse 2 and
  // then 1, so the second row's cell reads نعم; one row is excused and two count in all.
  const std::vector<Case> cases = {
      {RegisterKind::Lateness, "Form4", {{"Label5_0", "65"}, {"Label8_0", "1:5"}}},
      {RegisterKind::Absence, "Form6", {{"Label4_1", "نعم"}, {"Label8_0", "1"}, {"Label8_2", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    Program program;
    registers::RegisterWindow reg(c.kind, program.context());
    ASSERT_TRUE(reg.load());
    reg.show();

    bool inspected = false;
    // Queued before the click because the modal window keeps mouseClick from returning until it
    // closes. The timer fires inside the dialog's own event loop, while the window is up.
    QTimer::singleShot(0, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      ASSERT_NE(modal, nullptr);
      EXPECT_EQ(modal->objectName(), c.window);
      EXPECT_EQ(modal->windowModality(), Qt::ApplicationModal);
      // One pixel of slack: with an odd difference in size, the two centres cannot fall on the
      // same whole pixel.
      const QPoint off = modal->frameGeometry().center() - reg.frameGeometry().center();
      EXPECT_LE(std::abs(off.x()), 1);
      EXPECT_LE(std::abs(off.y()), 1);
      auto* list = modal->findChild<QListWidget*>("List1");
      ASSERT_EQ(list->count(), 2);
      // The register's full names, in Arabic order: ب before ي.
      EXPECT_EQ(list->item(0)->text(), qs("بدر سالم محمد الحربي"));
      EXPECT_EQ(list->item(1)->text(), qs("يوسف أحمد علي الزهراني"));
      for (const auto& [name, text] : c.labels) {
        auto* label = modal->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), qs(text)) << name;
      }
      // Assertions in the lambda end only the lambda, so this flag, set after the last of them,
      // tells the test body that the inspection ran through.
      inspected = true;
      modal->close();
    });
    QTest::mouseClick(reg.findChild<QPushButton*>("Command3"), Qt::LeftButton);
    EXPECT_TRUE(inspected);
  }
}

// True when any pixel of the widget as drawn is pure red.
bool showsRed(QWidget* widget) {
  // RGB32 makes each pixel opaque, so it compares directly with qRgb, whose alpha is also 255. The
  // match is exact: a blended shade of red does not count.
  const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixel(x, y) == qRgb(255, 0, 0)) return true;
  return false;
}

// A reason or remark typed into the register is stored text, and the history shows it as typed:
// markup in it neither formats the cell nor loads a file (a picture named in it, or a device such
// as /dev/zero that would be read until memory runs out).
TEST(DetailsButton, StoredTextTypedAsMarkupShowsLiterallyInTheHistory) {
  // A short template keeps the markup within the 50 characters checked below: 14 for the folder, 6
  // for /p.png and 10 for the tag around them, 30 in all.
  QTemporaryDir dir(QStringLiteral("/tmp/rt-XXXXXX"));
  ASSERT_TRUE(dir.isValid());
  const QString picture = dir.filePath(QStringLiteral("p.png"));
  QImage red(24, 12, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  // Without a picture on disk the tag would draw nothing red even if it were rendered, and the
  // check for red would prove nothing.
  ASSERT_TRUE(red.save(picture));
  const QString typedTexts[] = {QStringLiteral("<b>x</b>"), QStringLiteral("<img src=%1>").arg(picture)};
  for (RegisterKind kind : {RegisterKind::Lateness, RegisterKind::Absence}) {
    for (const QString& typed : typedTexts) {
      SCOPED_TRACE(typed.toStdString());
      ASSERT_LE(typed.size(), 50);  // what Text2 takes
      Program program;
      registers::RegisterWindow reg(kind, program.context());
      ASSERT_TRUE(reg.load());
      reg.show();
      auto* text2 = reg.findChild<QLineEdit*>("Text2");
      text2->setFocus();
      text2->selectAll();
      QTest::keyClicks(text2, typed);
      ASSERT_EQ(text2->text(), typed);
      auto* present = reg.findChild<QListWidget*>("List2");
      const auto found = present->findItems(qs("يوسف أحمد علي الزهراني"), Qt::MatchExactly);
      ASSERT_EQ(found.size(), 1);
      found.front()->setCheckState(Qt::Checked);
      QTest::mouseClick(reg.findChild<QPushButton*>("Command1"), Qt::LeftButton);
      ASSERT_EQ(reg.findChild<QListWidget*>("List3")->count(), 1);

      bool inspected = false;
      QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        auto* list = modal->findChild<QListWidget*>("List1");
        const auto names = list->findItems(qs("يوسف أحمد علي الزهراني"), Qt::MatchExactly);
        ASSERT_EQ(names.size(), 1);
        // He is second in the sorted list, so he must be selected; the typed entry is his only
        // row, which puts its text in the column's first cell.
        list->setCurrentItem(names.front());
        auto* cell = modal->findChild<QLabel*>("Label6_0");
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->isVisible());
        EXPECT_EQ(cell->text(), typed);
        // QLabel::text() returns the source string even when it is drawn as rich text, so equal
        // text alone proves nothing; the format and the drawn pixels settle it.
        EXPECT_EQ(cell->textFormat(), Qt::PlainText);
        EXPECT_FALSE(showsRed(cell));
        inspected = true;
        modal->close();
      });
      QTest::mouseClick(reg.findChild<QPushButton*>("Command3"), Qt::LeftButton);
      EXPECT_TRUE(inspected);
    }
  }
}

}  // namespace
}  // namespace reports
