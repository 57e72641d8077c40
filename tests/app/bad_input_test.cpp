// Input the operator should not give, in every box of the registers and in what the history shows:
// pasted and typed letters, Arabic-Indic digits, control characters, over-long texts, dates that
// do not exist, a school file that vanishes between two clicks and one another program has locked.
// Each ends without a crash, with at most one message, and with nothing written that should not be.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/mdb_store.h"
#include "data/school_files.h"
#include "data/school_tables.h"
#include "demo_drive.h"
#include "mdb/write/write_lock.h"
#include "program_harness.h"
#include "widgets/window_check_list.h"
#include "widgets/window_digit_box.h"
#include "reports/history_window.h"

using apptest::child;
using apptest::ProgramHarness;
using data::RegisterKind;

namespace {

namespace fs = std::filesystem;
namespace t = data::tables;

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

registers::RegisterWindow* openRegister(ProgramHarness& program, RegisterKind kind) {
  return program.press(kind == RegisterKind::Absence ? "Command1" : "Command2", kind);
}

void click(registers::RegisterWindow* window, const char* button) {
  QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
}

struct BoxCase {
  const char* box;
  RegisterKind kind;
  int maxLength;
  bool digitsOnly;
};

const BoxCase kBoxes[] = {
    {"Text1_0", RegisterKind::Lateness, 2, true}, {"Text1_1", RegisterKind::Absence, 2, true},
    {"Text1_2", RegisterKind::Lateness, 4, true}, {"Text3_1", RegisterKind::Lateness, 2, true},
    {"Text3_0", RegisterKind::Lateness, 2, true}, {"Text2", RegisterKind::Lateness, 50, false},
    {"Text2", RegisterKind::Absence, 50, false},
};

const char* const kBadTexts[] = {
    "abc",                               // letters
    "\xD9\xA1\xD9\xA4\xD9\xA4\xD9\xA8",  // ١٤٤٨ in Arabic-Indic digits
    "\x01\x1b\t\r\n\x7f"
    "7",  // control characters around one digit
    "",   // (over-long: built below)
};

class BadInput : public ::testing::Test {
 protected:
  BadInput() : program(apptest::makeSchools(apptest::threeSchools())) {}
  data::MemoryStore& school() { return *program.stores().find(apptest::schoolPath("1")); }
  ProgramHarness program;
};

TEST_F(BadInput, EveryBoxKeepsOnlyWhatItTakesWhetherPastedOrTyped) {
  const QString overLong = QString(300, QLatin1Char('9')) + QString(300, QChar(0x0639));
  for (const BoxCase& c : kBoxes) {
    registers::RegisterWindow* window = openRegister(program, c.kind);
    auto* box = child<QLineEdit>(window, c.box);
    ASSERT_NE(box, nullptr) << c.box;
    for (const char* bad : kBadTexts) {
      const QString text = *bad ? u(bad) : overLong;
      for (bool paste : {true, false}) {
        const std::string what = std::string(c.box) + (paste ? " paste " : " typed ") + text.left(8).toStdString();
        const int writes = school().writeCount();
        apptest::SeenMessageBox seen = apptest::answerMessageBox([&] {
          box->setFocus();
          box->selectAll();
          if (paste) {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
          } else {
            apptest::typeText(box, text);
          }
        });
        EXPECT_FALSE(seen.seen) << what << ": " << seen.text.toStdString();
        EXPECT_EQ(school().writeCount(), writes) << what;
        EXPECT_LE(box->text().size(), c.maxLength) << what;
        if (c.digitsOnly) {
          for (QChar ch : box->text()) EXPECT_TRUE(widgets::DigitBox::isDigit(ch)) << what;
        }
      }
    }
    // Over-long text into the reason box: 50 characters are kept, and an add writes exactly those.
    if (!c.digitsOnly) {
      box->selectAll();
      QApplication::clipboard()->setText(overLong);
      QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
      EXPECT_EQ(box->text(), overLong.left(50));
    }
    window->close();
  }
  EXPECT_EQ(program.programEnds(), 0);
}

// The date boxes hold digits only, but nothing checks that they name a real day: the day,
// month and year fields are numbers, written as typed, and the roster of that "date" is read
// back the same way. An add and a remove on such a date touch that one row only.
TEST_F(BadInput, ADateThatDoesNotExistIsWrittenAsTypedAndRemovedAgain) {
  struct DateCase {
    const char *day, *month, *year;
  };
  const DateCase kDates[] = {
      {"31", "2", "1448"}, {"29", "2", "1447"}, {"1", "13", "1448"}, {"0", "0", "0"}, {"99", "99", "9999"}};
  for (RegisterKind kind : {RegisterKind::Lateness, RegisterKind::Absence}) {
    const data::RegisterTraits& traits = data::traitsOf(kind);
    registers::RegisterWindow* window = openRegister(program, kind);
    auto* present = child<widgets::CheckList>(window, "List2");
    auto* recorded = child<QListWidget>(window, "List3");
    for (const DateCase& d : kDates) {
      const std::string what = std::string(d.day) + "/" + d.month + "/" + d.year;
      child<QLineEdit>(window, "Text1_0")->setText(d.day);
      child<QLineEdit>(window, "Text1_1")->setText(d.month);
      child<QLineEdit>(window, "Text1_2")->setText(d.year);
      ASSERT_GT(present->count(), 0) << what;
      const QString name = present->item(0)->text();
      const size_t before = school().select({traits.table, {}, {}})->rows.size();
      present->setTicked(0, true);
      apptest::SeenMessageBox seen = apptest::answerMessageBox([&] { click(window, "Command1"); });
      EXPECT_FALSE(seen.seen) << what << ": " << seen.text.toStdString();
      auto rows = school().select({traits.table,
                                   {{traits.dayField, mdb::Value{int16_t(std::stoi(d.day))}},
                                    {traits.monthField, mdb::Value{int16_t(std::stoi(d.month))}},
                                    {traits.yearField, mdb::Value{int16_t(std::stoi(d.year))}}},
                                   {}});
      ASSERT_TRUE(rows.isOk());
      EXPECT_EQ(rows->rows.size(), 1u) << what;
      EXPECT_EQ(school().select({traits.table, {}, {}})->rows.size(), before + 1) << what;
      ASSERT_EQ(recorded->count(), 1) << what;
      EXPECT_EQ(recorded->item(0)->text(), name) << what;

      static_cast<widgets::CheckList*>(recorded)->setTicked(0, true);
      seen = apptest::answerMessageBox([&] { click(window, "Command4"); });
      EXPECT_FALSE(seen.seen) << what;
      EXPECT_EQ(school().select({traits.table, {}, {}})->rows.size(), before) << what;
      EXPECT_EQ(recorded->count(), 0) << what;
    }
    window->close();
  }
  EXPECT_EQ(program.programEnds(), 0);
}

// What is stored can be as bad as what is typed: a history over rows with an impossible month,
// control characters, a reason filling its whole field and a kind outside the list shows them
// without a failure; a school file gone before the history opens is said once and the names still listed.
TEST_F(BadInput, TheHistoryShowsOddStoredRowsAndSaysOnceThatAFileIsGone) {
  const std::string number = apptest::threeSchools()[0].employees[0][0];
  const std::string longReason(50, 'x');  // the field's whole size
  apptest::addLateness(school(), number, 1, 31, 13, 1448, 9, "\x01\x1b\ttab\r\nline");
  apptest::addLateness(school(), number, 2, 0, 0, 0, -3, longReason);
  registers::RegisterWindow* window = openRegister(program, RegisterKind::Lateness);
  const auto& roster = window->findChild<QListWidget*>("List5");
  std::vector<std::string> names, numbers;
  for (int i = 0; i < roster->count(); ++i) names.push_back(roster->item(i)->text().toStdString());
  auto* numberList = window->findChild<QListWidget*>("List4");
  for (int i = 0; i < numberList->count(); ++i) numbers.push_back(numberList->item(i)->text().toStdString());
  ASSERT_FALSE(names.empty());

  {
    reports::HistoryWindow history(RegisterKind::Lateness, names, numbers);
    QStringList problems;
    history.setProblemReporter([&](const QString& p) { problems << p; });
    history.load(program.stores(), apptest::schoolPath("1"));
    auto* list = history.findChild<QListWidget*>("List1");
    const auto it = std::find(numbers.begin(), numbers.end(), number);
    ASSERT_NE(it, numbers.end());
    const QString name = QString::fromStdString(names[static_cast<size_t>(it - numbers.begin())]);
    QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty());
    history.show();
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(" | ").toStdString();
    EXPECT_EQ(history.rowCount(), 2);
    bool longShown = false;
    for (const QLabel* label : history.findChildren<QLabel*>())
      if (label->text() == QString::fromStdString(longReason)) longShown = true;
    EXPECT_TRUE(longShown) << "the whole stored reason is in its cell";
  }
  {
    program.stores().erase(apptest::schoolPath("1"));
    reports::HistoryWindow history(RegisterKind::Lateness, names, numbers);
    QStringList problems;
    history.setProblemReporter([&](const QString& p) { problems << p; });
    history.load(program.stores(), apptest::schoolPath("1"));
    EXPECT_EQ(problems.size(), 1) << problems.join(" | ").toStdString();
    EXPECT_EQ(history.findChild<QListWidget*>("List1")->count(), static_cast<int>(names.size()));
    EXPECT_EQ(history.rowCount(), 0);
  }
}

// The demo drive on disk, read and written through the engine as the program does.
class BadInputOnFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = (fs::temp_directory_path() / ("bad-input-" + std::to_string(::getpid()))).string();
    fs::remove_all(folder);
    auto written = demo::writeDemoDrive(folder, 2026, 12, 16);
    ASSERT_TRUE(written.isOk()) << written.message();
    auto path = data::SchoolFiles(folder).schoolPath("1");
    ASSERT_TRUE(path.isOk());
    schoolPath = *path;
    registers::RegisterWindowContext c;
    c.stores = &stores;
    c.activeSchool = &active;
    c.folder = folder;
    c.clock = apptest::fixedClock();
    c.endProgram = [this] { ++ends; };
    menu = std::make_unique<app::MainMenu>(c);
  }
  void TearDown() override {
    menu.reset();
    fs::remove_all(folder);
  }
  registers::RegisterWindow* open(RegisterKind kind) {
    QTest::mouseClick(child<QPushButton>(menu.get(), kind == RegisterKind::Absence ? "Command1" : "Command2"),
                      Qt::LeftButton);
    return menu->openRegister(kind);
  }
  std::string bytes() const {
    std::ifstream in(schoolPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string folder, schoolPath;
  data::MdbStoreOpener stores;
  data::ActiveSchool active;
  int ends = 0;
  std::unique_ptr<app::MainMenu> menu;
};

// A message the operator reads: Arabic only, apart from the file's path it names.
void expectArabicNaming(const QString& text, const std::string& file, const std::string& what) {
  const QString path = QString::fromStdString(file);
  EXPECT_TRUE(text.contains(path)) << what << ": " << text.toStdString();
  QString rest = text;
  rest.remove(path);
  for (QChar c : rest)
    EXPECT_FALSE((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
        << what << ": a Latin letter in " << text.toStdString();
}

// One click that cannot write: one message naming the file, the file byte for byte as before,
// the ticks kept; once the obstacle is gone the same click works.
void expectRefusedThenAccepted(registers::RegisterWindow* window, const std::function<std::string()>& bytes,
                               const std::function<void()>& clear, const std::string& what, const std::string& file) {
  auto* present = child<widgets::CheckList>(window, "List2");
  auto* recorded = child<QListWidget>(window, "List3");
  ASSERT_GT(present->count(), 0) << what;
  const int recordedBefore = recorded->count();
  present->setTicked(0, true);
  const std::string before = bytes();
  apptest::SeenMessageBox seen = apptest::answerMessageBox([&] { click(window, "Command1"); });
  EXPECT_EQ(seen.count, 1) << what;
  EXPECT_EQ(seen.icon, QMessageBox::Critical) << what;
  expectArabicNaming(seen.text, file, what);
  EXPECT_EQ(bytes(), before) << what << ": the refused click changed the file";
  EXPECT_TRUE(present->isTicked(0)) << what;
  EXPECT_EQ(recorded->count(), recordedBefore) << what;

  clear();
  seen = apptest::answerMessageBox([&] { click(window, "Command1"); });
  EXPECT_FALSE(seen.seen) << what << ": " << seen.text.toStdString();
  EXPECT_EQ(recorded->count(), recordedBefore + 1) << what;
}

TEST_F(BadInputOnFiles, AFileLockedByAnotherProgramIsOneMessageAndStaysUntouched) {
  registers::RegisterWindow* window = open(RegisterKind::Lateness);
  ASSERT_NE(window, nullptr);
  {
    // Another of our own writers holds the file.
    auto lock = mdb::write::WriteLock::acquire(schoolPath);
    ASSERT_TRUE(lock.isOk()) << lock.status().message();
    std::unique_ptr<mdb::write::WriteLock> held = std::move(*lock);
    expectRefusedThenAccepted(
        window, [&] { return bytes(); }, [&] { held.reset(); }, "write lock", schoolPath);
  }
  {
    // Access over a share: its lock file beside the database, with a byte-range lock held on it.
    const std::string ldb = mdb::write::WriteLock::lockFilePath(schoolPath);
    int fd = ::open(ldb.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0x10000000;
    fl.l_len = 1;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &fl), 0);
    expectRefusedThenAccepted(
        window, [&] { return bytes(); }, [&] { ::close(fd); }, "lock file", schoolPath);
  }
  EXPECT_EQ(ends, 0);
}

TEST_F(BadInputOnFiles, AFileDeletedBetweenTwoClicksIsOneMessageAndIsNotMadeAgain) {
  registers::RegisterWindow* window = open(RegisterKind::Absence);
  ASSERT_NE(window, nullptr);
  const std::string aside = schoolPath + ".aside";
  fs::rename(schoolPath, aside);
  expectRefusedThenAccepted(
      window, [&] { return fs::exists(schoolPath) ? bytes() : std::string("<missing>"); },
      [&] { fs::rename(aside, schoolPath); }, "deleted file", schoolPath);

  // Gone again: removing and the details of a recorded row say so at most once each.
  fs::rename(schoolPath, aside);
  auto* recorded = child<widgets::CheckList>(window, "List3");
  const int recordedBefore = recorded->count();
  ASSERT_GT(recordedBefore, 0);
  recorded->setTicked(0, true);
  apptest::SeenMessageBox seen = apptest::answerMessageBox([&] { click(window, "Command4"); });
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(recorded->count(), recordedBefore);
  EXPECT_FALSE(fs::exists(schoolPath)) << "a click must not create the school file";
  seen = apptest::answerMessageBox([&] { Q_EMIT recorded->rowClicked(0); });
  EXPECT_LE(seen.count, 1);
  EXPECT_EQ(ends, 0);
  EXPECT_TRUE(window->isVisible());
}

// A click that has nothing to write takes no write lock: with Access holding its lock file, add
// with nothing ticked and a remove whose employee has no row for the date any more only refresh
// the roster, without a message, and the file stays as it was. While another writer holds the
// file (its transaction under way), the refresh cannot read it between commits: it waits, then
// says the file is busy, and the window keeps what it showed.
TEST_F(BadInputOnFiles, AClickWithNothingToWriteWorksWhileAnotherProgramHoldsTheFile) {
  struct Hold {
    const char* what;
    std::function<std::function<void()>()> take;  // takes the lock, returns its release
    bool readsRefused;
  };
  const auto savedTimeout = mdb::write::WriteLock::busyTimeout();
  mdb::write::WriteLock::setBusyTimeout(std::chrono::milliseconds(100));
  const Hold holds[] = {
      {"write lock",
       [&]() -> std::function<void()> {
         auto lock = mdb::write::WriteLock::acquire(schoolPath);
         EXPECT_TRUE(lock.isOk()) << lock.status().message();
         if (!lock.isOk()) return [] {};
         auto held = std::make_shared<std::unique_ptr<mdb::write::WriteLock>>(std::move(*lock));
         return [held] { held->reset(); };
       },
       true},
      {"Access lock file",
       [&]() -> std::function<void()> {
         const std::string ldb = mdb::write::WriteLock::lockFilePath(schoolPath);
         int fd = ::open(ldb.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
         EXPECT_GE(fd, 0);
         struct flock fl {};
         fl.l_type = F_WRLCK;
         fl.l_whence = SEEK_SET;
         fl.l_start = 0x10000000;
         fl.l_len = 1;
         EXPECT_EQ(::fcntl(fd, F_SETLK, &fl), 0);
         return [fd] { ::close(fd); };
       },
       false},
  };
  for (RegisterKind kind : {RegisterKind::Lateness, RegisterKind::Absence}) {
    const char* table = kind == RegisterKind::Lateness ? t::kLateness : t::kAbsence;
    registers::RegisterWindow* window = open(kind);
    ASSERT_NE(window, nullptr);
    auto* present = child<widgets::CheckList>(window, "List2");
    auto* recorded = child<widgets::CheckList>(window, "List3");
    const int recordedBefore = recorded->count();
    ASSERT_GT(present->count(), 0);
    for (const Hold& hold : holds) {
      for (const char* button : {"Command1", "Command4"}) {
        SCOPED_TRACE(std::string(table) + " " + hold.what + " " + button);
        // One employee recorded, then his row taken away behind the window's back: only a
        // refresh of the roster can show him present again.
        present->setTicked(0, true);
        const QString name = present->item(0)->text();
        click(window, "Command1");
        ASSERT_EQ(recorded->count(), recordedBefore + 1);
        {
          auto school = stores.open(schoolPath);
          ASSERT_TRUE(school.isOk()) << school.status().message();
          auto rows = (*school)->select({table, {}, {}});
          ASSERT_TRUE(rows.isOk()) << rows.status().message();
          ASSERT_FALSE(rows->rows.empty());
          ASSERT_TRUE((*school)->remove(table, rows->rows.back().id).isOk());
        }
        // The remove ticks the recorded row whose row is gone; the add ticks nothing.
        if (std::string(button) == "Command4") {
          const auto found = recorded->findItems(name, Qt::MatchExactly);
          ASSERT_EQ(found.size(), 1);
          recorded->setTicked(recorded->row(found.front()), true);
        }
        const std::function<void()> release = hold.take();
        const std::string before = bytes();
        apptest::SeenMessageBox seen = apptest::answerMessageBox([&] { click(window, button); });
        EXPECT_EQ(bytes(), before);
        if (hold.readsRefused) {
          EXPECT_TRUE(seen.seen);
          EXPECT_NE(seen.text.indexOf(QStringLiteral("يحفظ في الملف")), -1) << seen.text.toStdString();
          EXPECT_EQ(recorded->count(), recordedBefore + 1) << "nothing was read half-way through a commit";
          release();
          // Once the writer is done, the next refresh reads the file as it stands.
          click(window, "Command1");
        } else {
          EXPECT_FALSE(seen.seen) << seen.text.toStdString();
          release();
        }
        EXPECT_EQ(recorded->count(), recordedBefore) << "the roster was read again";
        EXPECT_FALSE(present->findItems(name, Qt::MatchExactly).isEmpty());
      }
    }
  }
  mdb::write::WriteLock::setBusyTimeout(savedTimeout);
  EXPECT_EQ(ends, 0);
}

}  // namespace
