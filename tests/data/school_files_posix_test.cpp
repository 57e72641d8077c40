// Drive C and letter case where the school system runs under Wine: drive C is Wine's folder, and
// the disk tells REP3.MDB from REP3.mdb while the host program does not.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "data/school_files.h"

namespace data {
namespace {

class DriveC : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* p = std::getenv("WINEPREFIX")) savedPrefix_ = p, hadPrefix_ = true;
    if (const char* h = std::getenv("HOME")) savedHome_ = h, hadHome_ = true;
  }
  void TearDown() override {
    if (hadPrefix_) setenv("WINEPREFIX", savedPrefix_.c_str(), 1);
    else unsetenv("WINEPREFIX");
    if (hadHome_) setenv("HOME", savedHome_.c_str(), 1);
    else unsetenv("HOME");
  }
  std::string savedPrefix_, savedHome_;
  bool hadPrefix_ = false, hadHome_ = false;
};

TEST_F(DriveC, FollowsWinePrefixElseHome) {
  setenv("HOME", "/home/u", 1);
  setenv("WINEPREFIX", "/opt/wine", 1);
  EXPECT_EQ(driveCFolder(), "/opt/wine/drive_c");
  EXPECT_EQ(SchoolFiles::standard().registryPath(), "/opt/wine/drive_c/ziro95/REP3.mdb");
  setenv("WINEPREFIX", "", 1);
  EXPECT_EQ(driveCFolder(), "/home/u/.wine/drive_c");
  unsetenv("WINEPREFIX");
  EXPECT_EQ(SchoolFiles::standard().singleSchoolPath(), "/home/u/.wine/drive_c/ziro95/maAREF.mdb");
}

// On a case-sensitive disk the files are found as Windows finds them, whatever the letter case of
// their names and of the folder; the exact spelling wins when both are there.
TEST(SchoolFiles, FindsTheFilesInAnyLetterCase) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(::testing::TempDir()) / ("school_case_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "drive_c" / "ZIRO95");
  auto touch = [&](const std::string& name) { std::ofstream(root / "drive_c" / "ZIRO95" / name) << "x"; };
  for (const char* name : {"REP3.MDB", "m1aref.mdb", "M2Aref.MDB", "MAAREF.MDB", "m3AREF.mdb", "m3aref.mdb"})
    touch(name);

  const SchoolFiles files((root / "drive_c" / "ziro95").string());
  const std::string found = (root / "drive_c" / "ZIRO95").string() + "/";
  EXPECT_EQ(files.registryPath(), found + "REP3.MDB");
  EXPECT_EQ(files.singleSchoolPath(), found + "MAAREF.MDB");
  struct Case {
    const char* code;
    std::string path;
  };
  const Case cases[] = {
      {"1", found + "m1aref.mdb"},
      {"2", found + "M2Aref.MDB"},
      {"3", found + "m3AREF.mdb"},            // the exact spelling, not its namesake
      {"4", files.folder() + "/m4AREF.mdb"},  // missing: the name as built, for the message
  };
  for (const Case& c : cases) {
    auto path = files.schoolPath(c.code);
    ASSERT_TRUE(path.isOk()) << c.code;
    EXPECT_EQ(*path, c.path) << c.code;
  }
  EXPECT_EQ(foundAsWindowsFinds(found + "REP3.MDB"), found + "REP3.MDB") << "an exact path is kept";
  fs::remove_all(root);
}

}  // namespace
}  // namespace data
