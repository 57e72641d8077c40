// The registers on real .mdb files: the demo drive written by the engine, Jet 4 and Jet 3 schools,
// a Date/Time and a Text duration field. What the registers write is read back by our reader,
// by a fresh store, by the integrity check and by mdbtools' mdb-export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>

#include "data/duration.h"
#include "data/error_text.h"
#include "data/hijri_date.h"
#include "data/mdb_store.h"
#include "data/school_tables.h"
#include "demo_drive.h"
#include "mdb/database.h"
#include "registers/register_session.h"

namespace registers {
namespace {

namespace fs = std::filesystem;
namespace t = data::tables;
using data::RegisterKind;

// A date the demo history never reaches (it ends with 2026-12-16, in Rajab 1448).
const DateBoxes kEmptyDay{"1", "1", "1448"};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// mdb-export's CSV of a table, or "" when mdbtools is not installed.
std::string mdbExport(const std::string& path, const std::string& table) {
  std::string command = "mdb-export '" + path + "' " + table + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The demo drive looks like a school's own data: an employee is late at most once and absent at
// most once on a day, so removing his row for a day takes him off that day's list; and the
// history ends on the day the registers show as today.
TEST(DemoDrive, OneRowPerEmployeeAndDayEndingOnTheProgramsToday) {
  for (const demo::DemoSchoolLayout& school : demo::demoSchools()) {
    SCOPED_TRACE(school.code);
    const auto employees = demo::demoEmployees(school);
    auto history = demo::demoHistory(school, employees, 2026, 12, 16);
    ASSERT_TRUE(history.isOk()) << history.status().message();
    std::set<std::tuple<int, int, int, int>> late, absent;
    for (const demo::DemoLateness& l : history->lateness)
      EXPECT_TRUE(late.emplace(l.employee, l.date.year, l.date.month, l.date.day).second)
          << "employee " << l.employee << " late twice on " << l.date.day << "/" << l.date.month;
    for (const demo::DemoAbsence& a : history->absence)
      EXPECT_TRUE(absent.emplace(a.employee, a.date.year, a.date.month, a.date.day).second)
          << "employee " << a.employee << " absent twice on " << a.date.day << "/" << a.date.month;
    ASSERT_FALSE(history->lateness.empty());
    // 2026-12-16, a Wednesday, is 7 Rajab 1448: a school day with at least one late employee.
    const data::HijriDate last = history->lateness.back().date;
    EXPECT_EQ(std::make_tuple(last.year, last.month, last.day), std::make_tuple(1448, 7, 7));
  }

  // Written for "today" by the clock, the newest rows carry the date todayHijri gives that clock.
  const auto noon = std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + std::chrono::hours{12};
  const data::Clock clock = [noon] { return std::chrono::system_clock::time_point(noon); };
  auto today = data::todayHijri(clock);
  ASSERT_TRUE(today.isOk());
  const std::string folder = (fs::temp_directory_path() / ("demo-today-" + std::to_string(::getpid()))).string();
  fs::remove_all(folder);
  ASSERT_TRUE(demo::writeDemoDriveForToday(folder, clock).isOk());
  {
    data::MdbStoreOpener stores;
    auto school = stores.open(*data::SchoolFiles(folder).schoolPath("1"));
    ASSERT_TRUE(school.isOk()) << school.status().message();
    auto onToday = (*school)->select({t::kLateness,
                                      {{"date1_d", mdb::Value{double(today->day)}},
                                       {"date1_m", mdb::Value{double(today->month)}},
                                       {"date1_y", mdb::Value{double(today->year)}}},
                                      {}});
    ASSERT_TRUE(onToday.isOk()) << onToday.status().message();
    EXPECT_FALSE(onToday->rows.empty());
  }
  fs::remove_all(folder);
}

class RegisterOnFiles : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    folder = (fs::temp_directory_path() /
              ("register-files-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam())))
                 .string();
    fs::remove_all(folder);
    auto written = demo::writeDemoDrive(folder, 2026, 12, 16);
    ASSERT_TRUE(written.isOk()) << written.message();
  }
  void TearDown() override { fs::remove_all(folder); }

  std::unique_ptr<RegisterSession> open(RegisterKind kind, const DateBoxes& date) {
    auto s = std::make_unique<RegisterSession>(kind, stores, active, data::SchoolFiles(folder));
    auto loaded = s->load();
    EXPECT_TRUE(loaded.isOk()) << loaded.status().message();
    auto chosen = s->selectSchool(GetParam(), date);
    EXPECT_TRUE(chosen.isOk()) << chosen.status().message();
    return s;
  }
  std::string numberOf(const RegisterSession& s, const std::string& name) {
    const auto& r = s.roster();
    auto it = std::find(r.names.begin(), r.names.end(), name);
    return it == r.names.end() ? "" : r.numbers[static_cast<size_t>(it - r.names.begin())];
  }
  data::RowSet rowsOf(const std::string& path, const char* table, const std::string& number) {
    auto store = data::MdbStore::open(path);
    EXPECT_TRUE(store.isOk()) << store.status().message();
    auto rows = (*store)->select({table, {{t::kEmployeeNumber, mdb::Value{number}}}, {}});
    EXPECT_TRUE(rows.isOk()) << rows.status().message();
    return rows.isOk() ? *rows : data::RowSet{};
  }
  void expectSound(const std::string& path) {
    auto db = mdb::Database::open(path);
    ASSERT_TRUE(db.isOk()) << db.status().message();
    auto report = (*db)->check();
    ASSERT_TRUE(report.isOk()) << report.status().message();
    EXPECT_TRUE(report->problems.empty()) << report->problems.front();
    EXPECT_TRUE(report->notes.empty()) << report->notes.front();
  }

  std::string folder;
  data::MdbStoreOpener stores;
  data::ActiveSchool active;
};

TEST_P(RegisterOnFiles, LatenessAddDetailsRemoveLandInTheFile) {
  auto s = open(RegisterKind::Lateness, kEmptyDay);
  const std::string path = s->schoolPath();
  ASSERT_GE(s->view().present.size(), 3u);
  EXPECT_TRUE(s->view().recorded.empty());
  const std::string first = s->view().present[0], second = s->view().present[2];
  const std::string number = numberOf(*s, first);
  const size_t before = rowsOf(path, t::kLateness, number).rows.size();

  auto added = s->add({first, second}, kEmptyDay, EntryInput{1, "زحام مروري", "1", "30"});
  ASSERT_TRUE(added.isOk()) << added.status().message();
  EXPECT_EQ(added->rowsWritten, 2);
  EXPECT_EQ(added->view.recorded.size(), 2u);

  data::RowSet rows = rowsOf(path, t::kLateness, number);
  ASSERT_EQ(rows.rows.size(), before + 1);
  const size_t last = rows.rows.size() - 1;
  EXPECT_EQ(rows.at(last, t::kSerial), mdb::Value{static_cast<double>(before + 1)});
  EXPECT_EQ(rows.at(last, "date1_d"), mdb::Value{int16_t{1}});
  EXPECT_EQ(rows.at(last, "alnow"), mdb::Value{int16_t{2}});
  EXPECT_EQ(rows.at(last, "alsabab"), mdb::Value{std::string("زحام مروري")});
  EXPECT_EQ(data::minutesOfDay(rows.at(last, t::kDuration)), 90);

  DetailsView details = s->details(first, kEmptyDay);
  EXPECT_EQ(details.hoursBox, "1");
  EXPECT_EQ(details.minutesBox, "30");
  EXPECT_EQ(details.text, "زحام مروري");
  EXPECT_EQ(details.choice, (ChoiceChange{ChoiceChange::Kind::Select, 1}));

  auto removed = s->remove({first}, kEmptyDay);
  ASSERT_TRUE(removed.isOk()) << removed.status().message();
  EXPECT_EQ(removed->rowsRemoved, 1);
  EXPECT_EQ(removed->view.recorded.size(), 1u);
  rows = rowsOf(path, t::kLateness, number);
  ASSERT_EQ(rows.rows.size(), before);
  for (size_t i = 0; i < rows.rows.size(); ++i)
    EXPECT_EQ(rows.at(i, t::kSerial), mdb::Value{static_cast<double>(i + 1)}) << "renumbered in store order";

  expectSound(path);
  const std::string csv = mdbExport(path, t::kLateness);
  if (!csv.empty()) {
    EXPECT_NE(csv.find("\"" + numberOf(*s, second) + "\""), std::string::npos);
    EXPECT_NE(csv.find("زحام مروري"), std::string::npos) << "mdb-export sees the new row";
  }
}

TEST_P(RegisterOnFiles, AbsenceRemovalLeavesAGapAndTheFileSound) {
  auto s = open(RegisterKind::Absence, kEmptyDay);
  const std::string path = s->schoolPath();
  const std::string name = s->view().present[1];
  const std::string number = numberOf(*s, name);
  ASSERT_TRUE(s->add({name}, DateBoxes{"2", "1", "1448"}, EntryInput{0, "", "", ""}).isOk());
  auto added = s->add({name}, kEmptyDay, EntryInput{1, "ظرف طارئ", "", ""});
  ASSERT_TRUE(added.isOk()) << added.status().message();
  ASSERT_TRUE(s->add({name}, DateBoxes{"3", "1", "1448"}, EntryInput{0, "", "", ""}).isOk());
  const size_t total = rowsOf(path, t::kAbsence, number).rows.size();

  auto removed = s->remove({name}, kEmptyDay);
  ASSERT_TRUE(removed.isOk()) << removed.status().message();
  data::RowSet rows = rowsOf(path, t::kAbsence, number);
  ASSERT_EQ(rows.rows.size(), total - 1);
  // The three rows of this test carried consecutive serials; the middle one is gone.
  const double lastSerial = std::get<double>(rows.at(rows.rows.size() - 1, t::kSerial));
  const double previous = std::get<double>(rows.at(rows.rows.size() - 2, t::kSerial));
  EXPECT_EQ(lastSerial - previous, 2.0);
  expectSound(path);
}

TEST_P(RegisterOnFiles, ARefusedClickLeavesTheFileByteForByte) {
  auto s = open(RegisterKind::Absence, kEmptyDay);
  const std::string path = s->schoolPath();
  const std::string ok = s->view().present[0], full = s->view().present[1];
  {
    // The second employee's last absence already carries the highest serial there is.
    auto store = data::MdbStore::open(path);
    ASSERT_TRUE(store.isOk());
    auto row = (*store)->append(
        t::kAbsence, {{t::kEmployeeNumber, mdb::Value{numberOf(*s, full)}}, {t::kSerial, mdb::Value{32767.0}}});
    ASSERT_TRUE(row.isOk()) << row.status().message();
  }
  const std::string before = readFile(path);
  auto added = s->add({ok, full}, kEmptyDay, EntryInput{0, "", "", ""});
  ASSERT_FALSE(added.isOk());
  EXPECT_NE(added.status().message().find("32767"), std::string::npos) << added.status().message();
  EXPECT_EQ(readFile(path), before) << "the first employee's row of the same click must not land";
  expectSound(path);
}

// A remark with Arabic-Indic digits lands in both kinds of file (a code-page-1256 file keeps the
// digits Windows stores for them); a character with no place in the old file is refused before
// anything is written, in a sentence that names the box and the character.
TEST_P(RegisterOnFiles, RemarksKeepWhatTheFileCanHoldAndRefuseTheRestByName) {
  auto s = open(RegisterKind::Absence, kEmptyDay);
  const std::string path = s->schoolPath();
  const bool oldFile = !mdb::Database::open(path).value()->isJet4();
  const std::string name = s->view().present[0];
  auto added = s->add({name}, kEmptyDay, EntryInput{0, "تجربة ٣", "", ""});
  ASSERT_TRUE(added.isOk()) << added.status().message();
  data::RowSet rows = rowsOf(path, t::kAbsence, numberOf(*s, name));
  ASSERT_FALSE(rows.rows.empty());
  EXPECT_EQ(rows.at(rows.rows.size() - 1, "remark"), mdb::Value{std::string(oldFile ? "تجربة 3" : "تجربة ٣")});
  EXPECT_EQ(s->details(name, kEmptyDay).text, oldFile ? "تجربة 3" : "تجربة ٣");

  auto late = open(RegisterKind::Lateness, kEmptyDay);
  const std::string before = readFile(path);
  auto refused = late->add({late->view().present[1]}, kEmptyDay, EntryInput{0, "سبب ۳", "0", "5"});
  if (!oldFile) {
    EXPECT_TRUE(refused.isOk()) << refused.status().message();
    return;
  }
  ASSERT_FALSE(refused.isOk());
  const std::string sentence = data::errorSentence(refused.status(), path);
  EXPECT_NE(sentence.find("\"السبب\""), std::string::npos) << sentence;
  EXPECT_NE(sentence.find("۳"), std::string::npos) << sentence;
  EXPECT_NE(sentence.find("U+06F3"), std::string::npos) << sentence;
  EXPECT_EQ(readFile(path), before);
  expectSound(path);
}

// School index 0 is a Jet 4 file with a Date/Time duration, index 2 a Jet 3 (code page 1256) file
// with a Text duration.
INSTANTIATE_TEST_SUITE_P(DemoSchools, RegisterOnFiles, ::testing::Values(size_t{0}, size_t{2}));

}  // namespace
}  // namespace registers
