// The rule of where a report may be written, on a folder laid out as a school's: the school file
// (named without .mdb, so that only its being the school's file can refuse it), the registry, a
// database under a report's name, lock and journal files, links, and ordinary report files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "../data/temporary_folder.h"
#include "mdb/file_system.h"
#include "report_files.h"
#include "reports/report_target.h"

namespace reports {
namespace {

namespace fs = std::filesystem;

// A ziro95 folder of its own in a temporary folder.
struct SchoolFolder {
  register_test::TemporaryFolder temporary{"report-target"};
  fs::path path = temporary.path() / "ziro95";
  SchoolFolder() { fs::create_directory(path); }
  std::string file(const std::string& name) const { return mdb::utf8FromPath(path / mdb::pathFromUtf8(name)); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path / name, std::ios::binary) << bytes;
  }
};

std::string header(const char* format) {
  std::string bytes("\x00\x01\x00\x00", 4);
  bytes += format;
  bytes.resize(2048, '\0');
  return bytes;
}

TEST(ReportTarget, RefusesTheSchoolsFilesByAnyNameAndAllowsReports) {
  SchoolFolder folder;
  folder.write("school.dat", "the school's own file");
  folder.write("REP3.mdb", header("Standard Jet DB"));
  folder.write("copy.pdf", header("Standard Jet DB"));  // Jet 3 and Jet 4
  folder.write("copy.csv", header("Standard ACE DB"));  // Access 2007 and later
  folder.write("near.pdf", header("Standard XYZ DB"));  // the page signature, another format
  folder.write("short.pdf", std::string("\x00\x01\x00\x00Stan", 8));
  folder.write("old.pdf", "%PDF-1.4 yesterday's report");
  folder.write("school.ldb", "lock");
  // Another spelling of the school file's name beside it, as a case-sensitive disk allows: the
  // host program could open either as the school's file.
  folder.write("SCHOOL.dat", "a stray copy");
  fs::create_directory(folder.path / "x");
  fs::create_hard_link(folder.path / "school.dat", folder.path / "hard.pdf");
  const std::string school = folder.file("school.dat");

  struct Case {
    std::string target;
    std::optional<std::string> reason;  // nothing: allowed
  };
  const std::string isSchool = "it is the school database the report reads";
  const std::string isRegistry = "it is the registry of schools (REP3.mdb)";
  const std::string isDatabase = "it holds an Access database";
  const std::string isNamed = "its name is that of a database, of its lock file or of its journal";
  std::vector<Case> cases = {
      {school, isSchool},
      {folder.file("x/../school.dat"), isSchool},
      {folder.file("./SCHOOL.DAT"), isSchool},
      {folder.file("School.Dat"), isSchool},
      {folder.file("SCHOOL.dat"), isSchool},
      {mdb::utf8FromPath(folder.path.parent_path() / "ZIRO95" / "school.dat"), isSchool},
      {folder.file("hard.pdf"), isSchool},
      {folder.file("REP3.mdb"), isRegistry},
      {folder.file("REP3.MDB"), isRegistry},
      {folder.file("x/../rep3.mdb"), isRegistry},
      {folder.file("copy.pdf"), isDatabase},
      {folder.file("copy.csv"), isDatabase},
      {folder.file("school.ldb"), isNamed},
      {folder.file("school.dat-journal"), isNamed},
      {folder.file("m1AREF.mdb-JOURNAL"), isNamed},
      {folder.file("new.MDB"), isNamed},
      {folder.file("new.accdb"), isNamed},
      {folder.file("new.laccdb"), isNamed},
      {folder.file("report.pdf"), std::nullopt},
      {folder.file("x/report.csv"), std::nullopt},
      {folder.file("old.pdf"), std::nullopt},
      {folder.file("near.pdf"), std::nullopt},
      {folder.file("short.pdf"), std::nullopt},
      {folder.file("mdb.pdf"), std::nullopt},
      {folder.file("school.dat.pdf"), std::nullopt},
  };
  if (reports_test::symbolicLinks()) {
    fs::create_symlink(folder.path / "school.dat", folder.path / "link.pdf");
    fs::create_symlink("link.pdf", folder.path / "link-to-link.csv");
    fs::create_symlink("not-yet.mdb", folder.path / "dangling.pdf");
    cases.push_back({folder.file("link.pdf"), isSchool});
    cases.push_back({folder.file("link-to-link.csv"), isSchool});
    cases.push_back({folder.file("dangling.pdf"), isNamed});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(databaseTargetReason(c.target, school), c.reason);
  }
}

// Relative names reach the same files as absolute ones: register-report is given paths as the
// operator types them in the folder.
TEST(ReportTarget, RelativeNamesAreResolvedFromTheCurrentFolder) {
  SchoolFolder folder;
  folder.write("school.dat", "the school's own file");
  const fs::path before = fs::current_path();
  fs::current_path(folder.path);
  const auto same = databaseTargetReason("school.dat", folder.file("school.dat"));
  const auto other = databaseTargetReason("report.pdf", "./school.dat");
  const auto upper = databaseTargetReason("SCHOOL.DAT", "school.dat");
  fs::current_path(before);
  EXPECT_EQ(same, "it is the school database the report reads");
  EXPECT_EQ(other, std::nullopt);
  EXPECT_EQ(upper, "it is the school database the report reads");
}

// Without a school file (a report of nothing read), what the target is and what it is named still
// refuse it.
TEST(ReportTarget, WithoutASchoolTheContentAndNameStillCount) {
  SchoolFolder folder;
  folder.write("copy.pdf", header("Standard Jet DB"));
  folder.write("school.dat", "the school's own file");
  EXPECT_EQ(databaseTargetReason(folder.file("copy.pdf"), ""), "it holds an Access database");
  EXPECT_EQ(databaseTargetReason(folder.file("a.ldb"), ""),
            "its name is that of a database, of its lock file or of its journal");
  EXPECT_EQ(databaseTargetReason(folder.file("school.dat"), ""), std::nullopt);
}

}  // namespace
}  // namespace reports
