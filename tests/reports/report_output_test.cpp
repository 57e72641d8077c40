// The printed documents as a reader of the PDF finds them, the CSV read back, and the
// register-report command on a school drive written by the engine.
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "../data/temporary_folder.h"
#include "../tools/csv_reader.h"
#include "demo_drive.h"
#include "history_school.h"
#include "mdb/file_system.h"
#include "pdf_text.h"
#include "report_command.h"
#include "report_files.h"
#include "reports/employee_history.h"
#include "reports/report_csv.h"
#include "reports/printed_report.h"
#include "reports/report_documents.h"

namespace reports {
namespace {

namespace fs = std::filesystem;
using mdb::pathFromUtf8;
using mdb::utf8FromPath;
using reports_test::accessHeader;
using reports_test::addAbsence;
using reports_test::addLateness;
using reports_test::changedFiles;
using reports_test::durationOf;
using reports_test::folderBytes;
using reports_test::pdfPages;
using reports_test::pdfText;
using reports_test::writeBytes;

mdb::Value n(int v) { return int16_t(v); }

struct TempDir {
  register_test::TemporaryFolder folder{"report-test"};
  const fs::path& path = folder.path();
  std::string file(const std::string& name) const { return utf8FromPath(path / pathFromUtf8(name)); }
};

std::string readFile(const std::string& path) {
  std::ifstream in(pathFromUtf8(path), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A school of `employees` employees numbered 100, 101 ...; employee 100+i has i % 4 lateness rows
// of 10 minutes and i % 3 absences (with excuse on odd serials) in 1448/6.
struct Fixture {
  std::shared_ptr<data::MemoryStore> school = reports_test::makeSchool("s.mdb");
  std::vector<std::string> names;
  explicit Fixture(int employees) {
    // Names of Arabic letters only: a PDF reader rebuilds the order of mixed runs imperfectly.
    const char* first[] = {"سامي", "أحمد", "بكر", "خالد", "فهد", "ماجد", "نايف", "وليد"};
    const char* last[] = {"العتيبي", "الحربي", "الغامدي", "الزهراني", "القحطاني",
                          "الدوسري", "الشهري", "المالكي", "السبيعي"};
    for (int i = 0; i < employees; ++i) {
      std::string name = std::string(first[i % 8]) + " " + last[i / 8];
      names.push_back(name);
      EXPECT_TRUE(school->append("em_empolyee", {{"numberh", std::to_string(100 + i)}, {"name1", name}}).isOk());
      for (int k = 0; k < i % 4; ++k)
        addLateness(*school,
                    {std::to_string(100 + i), double(k + 1), {n(1448), n(6), n(k + 1)}, n(1), durationOf(10), ""});
      for (int k = 0; k < i % 3; ++k)
        addAbsence(*school, {std::to_string(100 + i), double(k + 1), {n(1448), n(6), n(k + 10)}, n(k % 2 + 1), ""});
    }
  }
};

PrintHeading heading() { return PrintHeading{{"مدرسة النور", "1448"}, {8, 7, 1448}, QDate(2026, 12, 17)}; }

bool skipWithoutPoppler() { return std::string(reports_test::pdftotextProgram()).empty(); }
constexpr const char* kNoPoppler = "pdftotext (poppler-utils) not found when building, or not startable from Windows";

// Each document written as PDF: the page count the layout promised, the heading and the page
// number on every page, and every employee's name with the figures beside it somewhere.
TEST(ReportPdf, EveryDocumentPrintsItsPagesHeadingsNamesAndTotals) {
  if (skipWithoutPoppler()) GTEST_SKIP() << kNoPoppler;
  TempDir dir;
  Fixture small(3), large(70);

  HistoryGrid grid = EmployeeHistory(data::RegisterKind::Lateness, small.names, {"100", "101", "102"})
                         .build(small.school.get(), small.names[2]);
  ASSERT_EQ(grid.rows.size(), 2u);
  auto periodLarge = buildPeriodReport(*large.school, {{1, 6, 1448}, {29, 6, 1448}});
  ASSERT_TRUE(periodLarge) << periodLarge.status().message();
  auto day = buildDayList(*large.school, data::RegisterKind::Lateness, {1, 6, 1448});
  ASSERT_TRUE(day) << day.status().message();

  struct Case {
    const char* what;
    PrintedReport doc;
    int minimumPages;
    std::vector<std::string> texts;  // each found somewhere in the document
  };
  std::vector<Case> cases;
  cases.push_back({"employee record",
                   employeeRecordDocument(heading(), data::RegisterKind::Lateness, small.names[2], "102", grid),
                   1,
                   {"سجل تأخر موظف", small.names[2], "102", "مجموع ساعات التأخير", "0:20", "توقيع الموظف",
                    "توقيع مدير المدرسة", "1448/6/2", "2026/12/17"}});
  std::vector<std::string> dayTexts = {"كشف المتأخرين ليوم", "مدرسة النور"};
  for (const DayListEntry& e : day->entries) dayTexts.push_back(e.name);
  // 52 of the 70 employees have a row on the first; 10 minutes each.
  dayTexts.push_back("مجموع ساعات التأخير");
  dayTexts.push_back("8:40");
  cases.push_back({"day list", dayListDocument(heading(), *day), 2, dayTexts});
  std::vector<std::string> periodTexts = {"تقرير التأخر والغياب للفترة من", "1448/6/1", "1448/6/29", "عدد المتأخرين",
                                          "مجموع المدرسة"};
  for (const std::string& name : large.names) periodTexts.push_back(name);
  periodTexts.push_back(latenessTime(periodLarge->school));  // the school's total lateness
  EXPECT_EQ(periodLarge->school.latenessRows, 103);          // 0+1+2+3 per four employees
  cases.push_back({"period report", periodDocument(heading(), *periodLarge), 3, periodTexts});
  EXPECT_EQ(day->entries.size(), 52u);

  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file(std::string(c.what) + ".pdf");
    QString error;
    ASSERT_TRUE(c.doc.writePdf(QString::fromStdString(path), &error)) << error.toStdString();
    const int pages = c.doc.pageCount();
    EXPECT_GE(pages, c.minimumPages);
    EXPECT_EQ(pdfPages(path), pages);
    const std::string all = pdfText(path);
    for (std::string text : c.texts) {
      // A full name's trailing blanks (empty name parts) leave no trace on paper.
      text.erase(text.find_last_not_of(' ') + 1);
      EXPECT_NE(all.find(text), std::string::npos) << text;
    }
    for (int page = 1; page <= pages; ++page) {
      const std::string one = pdfText(path, page);
      std::smatch foot;
      ASSERT_TRUE(std::regex_search(one, foot, std::regex("صفحة\\s*([0-9]+)\\s*من\\s*([0-9]+)"))) << page;
      EXPECT_EQ(foot[1], std::to_string(page));
      EXPECT_EQ(foot[2], std::to_string(pages));
      EXPECT_NE(one.find("مدرسة النور"), std::string::npos) << "heading on page " << page;
      EXPECT_NE(one.find("العام الدراسي"), std::string::npos) << "heading on page " << page;
    }
  }
}

// Bidi controls typed into a stored name or reason stay inside that value on paper: the labels
// and figures beside it keep their own order, whatever the value holds.
TEST(ReportPdf, BidiControlsInAValueCannotReorderTheTextAroundIt) {
  if (skipWithoutPoppler()) GTEST_SKIP() << kNoPoppler;
  TempDir dir;
  const std::vector<std::string> hostile = {
      "\u202D\u202Dسامي",          // two left-to-right overrides, never closed
      "\u202E\u202Eسامي",          // two right-to-left overrides
      "سامي\u202C\u202C\u202C",  // closers with nothing to close
      "\u2067\u202Eسامي\u2069",  // an override inside an isolate
  };
  for (const std::string& name : hostile) {
    SCOPED_TRACE(::testing::PrintToString(name));
    auto school = reports_test::makeSchool("s.mdb");
    ASSERT_TRUE(school->append("em_empolyee", {{"numberh", std::string("102")}, {"name1", name}}).isOk());
    addLateness(*school, {"102", 1, {n(1448), n(6), n(2)}, n(1), durationOf(750), "\u202E\u202Dزحام"});
    HistoryGrid grid = EmployeeHistory(data::RegisterKind::Lateness, {name}, {"102"}).build(school.get(), name);
    ASSERT_EQ(grid.rows.size(), 1u);
    const std::string path = dir.file("record.pdf");
    QString error;
    ASSERT_TRUE(employeeRecordDocument(heading(), data::RegisterKind::Lateness, name, "102", grid)
                    .writePdf(QString::fromStdString(path), &error))
        << error.toStdString();
    // Letter by letter reversed, a label or name would read as these.
    const std::string text = pdfText(path);
    for (const char* kept : {"الرقم", "سامي", "زحام", "12:30", "مجموع ساعات التأخير"})
      EXPECT_NE(text.find(kept), std::string::npos) << kept << " in\n" << text;
    for (const char* reversed : {"مقرلا", "يماس", "ماحز", "03:21"})
      EXPECT_EQ(text.find(reversed), std::string::npos) << reversed << " in\n" << text;
  }
}

// A value of any length (a Memo name or reason of ten thousand letters) still leaves a whole
// record: the heading with the number, the table, the totals and the signature lines, on few
// pages, with a visible mark where a value was cut. No row runs into the footer.
// A school whose names and reasons are Memo columns, as some schools' files have them.
std::shared_ptr<data::MemoryStore> memoSchool() {
  using mdb::ColumnType;
  auto school = reports_test::makeSchool("s.mdb");
  school->addTable("em_empolyee", {{"numberh", ColumnType::Text, {}, 20},
                                   {"name1", ColumnType::Memo, {}, 0},
                                   {"name2", ColumnType::Text, {}, 50},
                                   {"name3", ColumnType::Text, {}, 50},
                                   {"name4", ColumnType::Text, {}, 50}});
  school->addTable("em_takhir", {{"numberh", ColumnType::Text, {}, 20},
                                 {"mosalsal", ColumnType::Double, {}, 20},
                                 {"date1_d", ColumnType::Integer, {}, 20},
                                 {"date1_m", ColumnType::Integer, {}, 20},
                                 {"date1_y", ColumnType::Integer, {}, 20},
                                 {"alnow", ColumnType::Integer, {}, 20},
                                 {"almodah", ColumnType::Text, {}, 50},
                                 {"alsabab", ColumnType::Memo, {}, 0},
                                 {"aamderasi", ColumnType::Text, {}, 20}});
  return school;
}

TEST(ReportPdf, LongValuesAreCutWithAMarkAndTheRecordStaysWhole) {
  if (skipWithoutPoppler()) GTEST_SKIP() << kNoPoppler;
  TempDir dir;
  std::string longName, longReason;
  for (int i = 0; i < 2000; ++i) longName += "سامي ";  // 10,000 characters
  for (int i = 0; i < 2000; ++i) longReason += "زحام" + std::to_string(i % 10);
  const std::string oneWord(10000, 'x');  // no place to break a line
  for (const std::string& reason : {longReason, oneWord}) {
    auto school = memoSchool();
    ASSERT_TRUE(school->append("em_empolyee", {{"numberh", std::string("102")}, {"name1", longName}}).isOk());
    for (int k = 1; k <= 3; ++k)
      addLateness(*school, {"102", double(k), {n(1448), n(6), n(k)}, n(1), durationOf(10), reason});
    HistoryGrid grid = EmployeeHistory(data::RegisterKind::Lateness, {longName}, {"102"}).build(school.get(), longName);
    ASSERT_EQ(grid.rows.size(), 3u);
    const PrintedReport doc = employeeRecordDocument(heading(), data::RegisterKind::Lateness, longName, "102", grid);
    EXPECT_LE(doc.pageCount(), 3);
    const std::string path = dir.file("long.pdf");
    QString error;
    ASSERT_TRUE(doc.writePdf(QString::fromStdString(path), &error)) << error.toStdString();
    const std::string text = pdfText(path);
    for (const char* whole : {"الرقم", "102", "التاريخ", "مجموع ساعات التأخير", "0:30", "توقيع الموظف", "توقيع مدير المدرسة",
                             "..."})  // the cut's mark, as the text reader spells "…"
      EXPECT_NE(text.find(whole), std::string::npos) << whole;

    // Each row stays above the footer, on every page.
    const std::string lastPage = pdfText(path, doc.pageCount());
    EXPECT_NE(lastPage.find("توقيع مدير المدرسة"), std::string::npos);
  }

  // The day list: a tall row moves to the next page whole or is cut, never painted over the foot.
  auto school = memoSchool();
  for (int e = 0; e < 12; ++e) {
    const std::string number = std::to_string(200 + e);
    ASSERT_TRUE(school->append("em_empolyee", {{"numberh", number}, {"name1", longName}}).isOk());
    addLateness(*school, {number, 1, {n(1448), n(6), n(1)}, n(1), durationOf(10), longReason});
  }
  auto day = buildDayList(*school, data::RegisterKind::Lateness, {1, 6, 1448});
  ASSERT_TRUE(day) << day.status().message();
  const PrintedReport doc = dayListDocument(heading(), *day);
  const std::string path = dir.file("day.pdf");
  ASSERT_TRUE(doc.writePdf(QString::fromStdString(path)));
  for (int page = 1; page <= doc.pageCount(); ++page) {
    const QImage image = doc.pageImage(page - 1, 1050);
    // The band between the body's end and the footer's text is left white: nothing runs into it.
    const int from = static_cast<int>(image.height() * (PrintedReport::kPageHeight - 188) / PrintedReport::kPageHeight);
    const int to = static_cast<int>(image.height() * (PrintedReport::kPageHeight - 142) / PrintedReport::kPageHeight);
    bool blank = true;
    for (int y = from; y < to && blank; ++y)
      for (int x = 0; x < image.width() && blank; ++x) blank = image.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_TRUE(blank) << "page " << page << " has ink between its body and its footer";
  }
  const std::string text = pdfText(path);
  for (const char* whole : {"مجموع ساعات التأخير", "2:00", "توقيع مدير المدرسة", "..."})
    EXPECT_NE(text.find(whole), std::string::npos) << whole;
}

// writePdf, whoever calls it, never writes over an Access database whatever its name, and writes
// all or nothing: a disk that fills up part-way or a device that takes nothing is an error, and
// the file that was there before is kept as it was.
// A cut never leaves half of a letter outside the BMP (a lone surrogate prints as a box or not at
// all); a text that fits is left without the mark.
TEST(ReportText, ACutKeepsWholeLettersAndMarksOnlyWhatItCut) {
  const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // one letter, two UTF-16 units
  struct Case {
    const char* what;
    QString text;
    qsizetype units;
    QString expected;
  } cases[] = {
      {"shorter than the room", QStringLiteral("سامي"), 10, QStringLiteral("سامي")},
      {"exactly the room", QStringLiteral("سامي"), 4, QStringLiteral("سامي")},
      {"cut inside the text", QStringLiteral("سامي"), 2, QStringLiteral("سا …")},
      {"cut between a pair's halves", QStringLiteral("ab") + face + QStringLiteral("c"), 3, QStringLiteral("ab …")},
      {"cut just after a pair", QStringLiteral("ab") + face + QStringLiteral("c"), 4, QStringLiteral("ab") + face + QStringLiteral(" …")},
      {"no room at all", QStringLiteral("سامي"), 0, QStringLiteral(" …")},
  };
  for (const Case& c : cases) EXPECT_EQ(cutWithMark(c.text, c.units), c.expected) << c.what;
}

TEST(ReportPdf, WritePdfKeepsDatabasesAndOldFiles) {
  TempDir dir;
  Fixture school(3);
  auto day = buildDayList(*school.school, data::RegisterKind::Absence, {10, 6, 1448});
  ASSERT_TRUE(day) << day.status().message();
  const PrintedReport doc = dayListDocument(heading(), *day);

  // An ordinary new file is written whole (and the fonts are loaded before the disk is filled).
  QString error;
  ASSERT_TRUE(doc.writePdf(QString::fromStdString(dir.file("new.pdf")), &error)) << error.toStdString();
  if (!skipWithoutPoppler()) {
    EXPECT_EQ(pdfPages(dir.file("new.pdf")), doc.pageCount());
  }

  writeBytes(dir.path / "copy.pdf", accessHeader("Standard ACE DB"));
  writeBytes(dir.path / "old.pdf", "the report of yesterday");
  const auto before = folderBytes(dir.path);
  struct Case {
    std::string path;
    bool diskFills;
    std::string says;
  };
  std::vector<Case> cases = {
      {dir.file("copy.pdf"), false, "refusing to write the report over " + dir.file("copy.pdf")},
  };
  if (reports_test::FileSizeLimit::available())
    cases.push_back({dir.file("old.pdf"), true, "cannot write " + dir.file("old.pdf") + ": File too large"});
  if (auto full = reports_test::fullDevice())
    cases.push_back({*full, false, "cannot write " + *full + ": No space left on device"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    error.clear();
    bool written = false;
    {
      std::optional<reports_test::FileSizeLimit> full;
      if (c.diskFills) full.emplace(64);
      if (!c.diskFills || full->active()) written = doc.writePdf(QString::fromStdString(c.path), &error);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.toStdString().starts_with(c.says)) << error.toStdString();
    EXPECT_EQ(changedFiles(before, dir.path), std::vector<std::string>{});
  }
}

// What a spreadsheet reads back from each CSV is the model's figures, Arabic and awkward
// characters intact.
TEST(ReportCsv, ReadBackEqualsTheModel) {
  Fixture school(9);
  ASSERT_TRUE(
      school.school
          ->append("em_empolyee", {{"numberh", std::string("900")}, {"name1", std::string("اسم, فيه \"فاصلة\"\nوسطر")}})
          .isOk());
  auto report = buildPeriodReport(*school.school, {{1, 6, 1448}, {29, 6, 1448}});
  ASSERT_TRUE(report);
  const std::string text = csvText({periodEmployeesTable(*report), periodDaysTable(*report)});
  ASSERT_EQ(text.substr(0, 3), kUtf8ByteOrderMark);
  auto rows = mdbtooltest::parseCsv(text.substr(3));

  // Employees, the school's line, an empty line, the days' headings and one line per day.
  ASSERT_EQ(rows.size(), 1 + report->employees.size() + 1 + 1 + 1 + report->days.size());
  for (size_t i = 0; i < report->employees.size(); ++i) {
    const EmployeeFigures& e = report->employees[i];
    const auto& row = rows[1 + i];
    SCOPED_TRACE(e.number);
    ASSERT_EQ(row.size(), 7u);
    EXPECT_EQ(row[0].text, e.number);
    EXPECT_EQ(row[1].text, e.name);
    EXPECT_EQ(std::stoi(row[2].text), e.latenessRows);
    char time[16];
    std::snprintf(time, sizeof time, "%d:%02d", e.latenessMinutes / 60, e.latenessMinutes % 60);
    EXPECT_EQ(row[3].text, time);
    EXPECT_EQ(std::stoi(row[4].text), e.absencesWithExcuse);
    EXPECT_EQ(std::stoi(row[5].text), e.absencesWithoutExcuse);
    EXPECT_EQ(std::stoi(row[6].text), e.absences);
  }
  const auto& total = rows[1 + report->employees.size()];
  EXPECT_EQ(total[1].text, "مجموع المدرسة");
  EXPECT_EQ(std::stoi(total[6].text), report->school.absences);
  const size_t daysAt = 1 + report->employees.size() + 3;
  for (size_t d = 0; d < report->days.size(); ++d) {
    EXPECT_EQ(rows[daysAt + d][0].text, report->days[d].label);
    EXPECT_EQ(std::stoi(rows[daysAt + d][3].text), report->days[d].lateEmployees);
    EXPECT_EQ(std::stoi(rows[daysAt + d][4].text), report->days[d].absentEmployees);
  }
}

// The day list's CSV says which day it is and ends with the totals paper prints, each as a line
// of caption and figure.
TEST(ReportCsv, DayListCarriesItsDateAndTotals) {
  Fixture school(9);
  for (data::RegisterKind kind : {data::RegisterKind::Lateness, data::RegisterKind::Absence}) {
    const bool late = kind == data::RegisterKind::Lateness;
    const data::HijriDate date = late ? data::HijriDate{1, 6, 1448} : data::HijriDate{10, 6, 1448};
    auto day = buildDayList(*school.school, kind, date);
    ASSERT_TRUE(day) << day.status().message();
    ASSERT_FALSE(day->entries.empty());
    auto rows = mdbtooltest::parseCsv(csvText({dayListCsvTable(*day)}).substr(3));
    ASSERT_EQ(rows.size(), 1 + 1 + day->entries.size() + (late ? 2 : 3));
    EXPECT_EQ(rows[0][0].text, "التاريخ");
    EXPECT_EQ(rows[0][1].text, late ? "1448/6/1" : "1448/6/10");
    EXPECT_EQ(rows[1][0].text, "الرقم");
    for (size_t i = 0; i < day->entries.size(); ++i) EXPECT_EQ(rows[2 + i][0].text, day->entries[i].number);
    const size_t totals = 2 + day->entries.size();
    std::vector<std::pair<std::string, std::string>> expected;
    if (late) {
      expected = {{"عدد المتأخرين", std::to_string(day->entries.size())}, {"مجموع ساعات التأخير", day->totalTime}};
      // Six of the nine employees have a row of 10 minutes on the first: an hour, as h:mm.
      EXPECT_EQ(day->totalTime, "1:00");
    } else {
      expected = {{"الغياب بعذر", std::to_string(day->withExcuse)},
                  {"الغياب بدون عذر", std::to_string(day->withoutExcuse)},
                  {"المجموع الكلي", std::to_string(day->entries.size())}};
    }
    for (size_t k = 0; k < expected.size(); ++k) {
      ASSERT_EQ(rows[totals + k].size(), 2u);
      EXPECT_EQ(rows[totals + k][0].text, expected[k].first);
      EXPECT_EQ(rows[totals + k][1].text, expected[k].second);
    }
  }
}

// register-report on a drive written by the engine (the demo schools): a document per command,
// and one-line errors with mdbtool's exit codes.
class RegisterReportCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    drive_ = new TempDir;
    fs::create_directories(drive_->path / "drive_c");
    mdb::Status written = demo::writeDemoDrive(ziro95(), 2026, 12, 16);
    ASSERT_TRUE(written.isOk()) << written.message();
  }
  static void TearDownTestSuite() { delete drive_; }
  // The demo drive's folder that stands for C:\ziro95.
  static std::string ziro95() { return utf8FromPath(drive_->path / "drive_c" / "ziro95"); }

  // The command on the demo drive's schools.
  int run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return register_report::run(args, out_, err_, data::SchoolFiles(ziro95()));
  }

  static TempDir* drive_;
  std::ostringstream out_, err_;
};
TempDir* RegisterReportCommand::drive_ = nullptr;

TEST_F(RegisterReportCommand, WritesEachDocument) {
  struct Case {
    std::vector<std::string> args;
    const char* file;
    const char* expected;  // found in the PDF's text or the CSV
  };
  TempDir out;
  const std::vector<Case> cases = {
      {{"period", "--school", "1", "--from", "1448/6/1", "--to", "1448/6/29", "--pdf", out.file("p.pdf")},
       "p.pdf",
       "مدرسة النور الابتدائية"},
      {{"period", "--school", "7", "--from", "1448/6/1", "--to", "1448/7/8", "--csv", out.file("p.csv")},
       "p.csv",
       "مجموع المدرسة"},
      {{"history", "--school", "1", "--employee", "1128", "--kind", "lateness", "--pdf", out.file("h.pdf")},
       "h.pdf",
       "عادل جابر منصور القحطاني"},
      {{"history", "--school", "2", "--employee", "2104", "--kind", "absence", "--csv", out.file("h.csv")},
       "h.csv",
       "مجموع الغياب بعذر"},
      {{"day", "--school", "1", "--date", "1448/6/9", "--kind", "lateness", "--csv", out.file("d.csv")},
       "d.csv",
       "تأخر في بداية الدوام"},
      {{"day", "--file", ziro95() + "/m2AREF.mdb", "--date", "1448/6/9", "--kind", "absence", "--pdf",
        out.file("d.pdf")},
       "d.pdf",
       "كشف الغائبين ليوم"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(run(c.args), 0) << err_.str();
    EXPECT_EQ(err_.str(), "");
    const std::string path = out.file(c.file);
    const bool pdf = std::string(c.file).ends_with(".pdf");
    if (pdf && skipWithoutPoppler()) continue;
    const std::string text = pdf ? pdfText(path) : readFile(path);
    if (!pdf) {
      EXPECT_EQ(text.substr(0, 3), kUtf8ByteOrderMark);
    }
    EXPECT_NE(text.find(c.expected), std::string::npos) << text.substr(0, 400);
  }
}

TEST_F(RegisterReportCommand, HelpPrintsTheUsageAndSucceeds) {
  for (const char* asked : {"--help", "-h", "help"}) {
    EXPECT_EQ(run({asked}), 0) << asked;
    EXPECT_EQ(out_.str().rfind("usage: register-report period", 0), 0u) << out_.str();
    EXPECT_EQ(err_.str(), "") << asked;
  }
}

TEST_F(RegisterReportCommand, RefusesWithOneLineAndExitCode) {
  TempDir out;
  const std::string pdf = out.file("x.pdf");
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  std::vector<Case> cases = {
      {{"period", "--school", "99", "--from", "1448/6/1", "--to", "1448/6/29", "--pdf", pdf}, 1, "unknown school 99"},
      {{"period", "--school", "1", "--from", "1448/6/31", "--to", "1448/7/30", "--pdf", pdf}, 1, "bad date 1448/6/31"},
      {{"period", "--school", "1", "--from", "1448/7/1", "--to", "1448/6/1", "--pdf", pdf}, 1, "reversed range"},
      {{"day", "--school", "1", "--date", "8/7/1448", "--kind", "lateness", "--pdf", pdf}, 1, "bad date 8/7/1448"},
      {{"history", "--school", "1", "--employee", "5", "--kind", "lateness", "--pdf", pdf}, 1, "no employee numbered 5"},
      {{"day", "--file", out.file("none.mdb"), "--date", "1448/7/8", "--kind", "lateness", "--pdf", pdf},
       1,
       "does not exist"},
      // A folder or a device where the school file should be is what it is, not a missing file.
      {{"day", "--file", utf8FromPath(out.path), "--date", "1448/7/8", "--kind", "lateness", "--pdf", pdf},
       1,
       "is not a regular file"},
      {{"period", "--school", "1", "--from", "1448/6/1", "--to", "1448/6/29", "--pdf", "/nonexistent/dir/x.pdf"},
       1,
       "/nonexistent/dir/x.pdf"},
      {{"period", "--school", "1", "--from", "1448/6/1", "--to", "1448/6/29"}, 2, "one of --pdf OUT or --csv OUT"},
      {{"day", "--school", "1", "--date", "1448/7/8", "--kind", "late", "--csv", pdf},
       2,
       "--kind is lateness or absence"},
      {{"week", "--school", "1"}, 2, "unknown command week"},
      {{"history", "--school", "1", "--kind", "absence", "--csv", pdf}, 2, "history needs --employee"},
      {{}, 2, "no command"},
  };
  if (auto device = reports_test::nullDevice())
    cases.push_back({{"day", "--file", *device, "--date", "1448/7/8", "--kind", "lateness", "--pdf", pdf},
                     1,
                     "is not a regular file"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    EXPECT_EQ(run(c.args), c.code);
    const std::string err = err_.str();
    const std::string first = err.substr(0, err.find('\n'));
    EXPECT_NE(first.find(c.says), std::string::npos) << err;
    EXPECT_EQ(first.rfind("register-report: ", 0), 0u) << err;
    if (c.code == 1) {
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
    }
  }
  EXPECT_FALSE(fs::exists(pdf)) << "nothing written on a refusal";
}

// A report is never written over the school's files, whatever name leads to them: the school file
// the report reads (as given, through "..", through a link), the registry beside it spelt in
// another letter case, a database under a report's name, Access's lock file, the engine's
// journal. Each is refused on one line with status 1, and nothing in the folder changes.
TEST_F(RegisterReportCommand, NeverWritesOverADatabase) {
  TempDir folder;
  const fs::path drive = drive_->path / "drive_c" / "ziro95";
  for (const char* name : {"m1AREF.mdb", "REP3.mdb"}) fs::copy_file(drive / name, folder.path / name);
  fs::copy_file(drive / "m2AREF.mdb", folder.path / "copy.pdf");
  fs::copy_file(drive / "m7AREF.mdb", folder.path / "copy.csv");
  if (reports_test::symbolicLinks()) fs::create_symlink(folder.path / "m1AREF.mdb", folder.path / "link.pdf");
  fs::create_directory(folder.path / "x");
  writeBytes(folder.path / "m1AREF.ldb", "the lock file of Access");
  writeBytes(folder.path / "m1AREF.mdb-journal", "pages kept to roll back");
  const std::string school = folder.file("m1AREF.mdb");
  const auto before = folderBytes(folder.path);

  std::vector<std::string> targets = {school,
                                      folder.file("x/../m1AREF.mdb"),
                                      folder.file("REP3.MDB"),
                                      folder.file("copy.pdf"),
                                      folder.file("copy.csv"),
                                      folder.file("m1AREF.ldb"),
                                      folder.file("m1AREF.mdb-journal")};
  if (reports_test::symbolicLinks()) targets.push_back(folder.file("link.pdf"));
  for (const std::string& target : targets) {
    for (const char* as : {"--pdf", "--csv"}) {
      SCOPED_TRACE(target + " " + as);
      EXPECT_EQ(run({"period", "--file", school, "--from", "1448/6/1", "--to", "1448/6/29", as, target}), 1);
      const std::string err = err_.str();
      EXPECT_TRUE(err.starts_with("register-report: refusing to write the report over " + target + ": ")) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
      EXPECT_EQ(out_.str(), "");
      EXPECT_EQ(changedFiles(before, folder.path), std::vector<std::string>{});
    }
  }
}

// A save that fails (a disk that fills up part-way, a device that takes nothing, a folder that is
// not one or not there) says why on one line with status 1; the report that was there before is
// kept as it was and no temporary file is left beside it.
TEST_F(RegisterReportCommand, AFailedWriteSaysWhyAndKeepsTheOldFile) {
  TempDir out;
  const std::string school = ziro95() + "/m1AREF.mdb";
  auto period = [&](const char* as, const std::string& target) {
    return run({"period", "--file", school, "--from", "1448/6/1", "--to", "1448/6/29", as, target});
  };
  // Yesterday's reports, written whole.
  ASSERT_EQ(period("--pdf", out.file("old.pdf")), 0) << err_.str();
  ASSERT_EQ(period("--csv", out.file("old.csv")), 0) << err_.str();
  const auto before = folderBytes(out.path);

  struct Case {
    const char* as;
    std::string target;
    bool diskFills;
    std::optional<std::string> reason;  // nothing: the system's words, whatever they are
  };
  using reports_test::systemWords;
  std::vector<Case> cases = {
      {"--pdf", out.file("old.csv/x.pdf"), false, systemWords("Not a directory")},
      {"--csv", out.file("none/x.csv"), false, systemWords("No such file or directory")},
  };
  if (reports_test::FileSizeLimit::available()) {
    cases.push_back({"--pdf", out.file("old.pdf"), true, "File too large"});
    cases.push_back({"--csv", out.file("old.csv"), true, "File too large"});
  }
  if (auto full = reports_test::fullDevice()) {
    cases.push_back({"--pdf", *full, false, "No space left on device"});
    cases.push_back({"--csv", *full, false, "No space left on device"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + c.as);
    int code = -1;
    {
      std::optional<reports_test::FileSizeLimit> full;
      if (c.diskFills) full.emplace(64);
      if (!c.diskFills || full->active()) code = period(c.as, c.target);
    }
    EXPECT_EQ(code, 1);
    const std::string says = "register-report: cannot write " + c.target + ": ";
    if (c.reason) {
      EXPECT_EQ(err_.str(), says + *c.reason + "\n");
    } else {
      const std::string err = err_.str();
      EXPECT_TRUE(err.starts_with(says) && err.size() > says.size() + 1) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
    }
    EXPECT_EQ(changedFiles(before, out.path), std::vector<std::string>{});
  }
}

// The command itself reads the schools of drive C: the registry there names school 1.
TEST_F(RegisterReportCommand, FindsTheSchoolsOnDriveC) {
  if (!reports_test::pointDriveCAt(utf8FromPath(drive_->path)))
    GTEST_SKIP() << "drive C is the machine's own here: no test puts a school there";
  TempDir out;
  EXPECT_EQ(
      register_report::run(
          {"day", "--school", "1", "--date", "1448/6/9", "--kind", "lateness", "--csv", out.file("d.csv")}, out_, err_),
      0)
      << err_.str();
  EXPECT_NE(readFile(out.file("d.csv")).find("تأخر في بداية الدوام"), std::string::npos);
}

}  // namespace
}  // namespace reports

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
