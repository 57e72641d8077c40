// Drive C and letter case on Windows: drive C is the machine's own, paths come with either
// separator, and the system itself finds a file whatever the letter case of its name.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "data/school_files.h"
#include "mdb/file_system.h"
#include "temporary_folder.h"

namespace data {
namespace {

TEST(DriveC, IsTheMachinesOwnDriveC) {
  EXPECT_EQ(driveCFolder(), "C:");
  EXPECT_EQ(SchoolFiles::standard().folder(), "C:/ziro95");
  EXPECT_EQ(SchoolFiles::standard().registryPath(), "C:/ziro95/REP3.mdb");
  EXPECT_EQ(SchoolFiles::standard().singleSchoolPath(), "C:/ziro95/maAREF.mdb");
}

// A folder as Windows spells it, or as Qt's file dialog does, gives the names beside it.
TEST(SchoolFiles, TakesEitherSeparator) {
  struct Case {
    const char* folder;
    const char* registry;
  };
  const Case folders[] = {{"C:\\ziro95\\", "C:\\ziro95/REP3.mdb"},
                          {"C:\\ziro95\\\\", "C:\\ziro95/REP3.mdb"},
                          {"C:/ziro95/", "C:/ziro95/REP3.mdb"},
                          {"C:\\", "C:/REP3.mdb"}};
  for (const Case& c : folders) EXPECT_EQ(SchoolFiles(c.folder).registryPath(), c.registry) << c.folder;

  const Case besides[] = {{"C:\\ziro95\\m1AREF.mdb", "C:\\ziro95/REP3.mdb"},
                          {"C:/ziro95/m1AREF.mdb", "C:/ziro95/REP3.mdb"},
                          {"D:\\مدارس\\m1AREF.mdb", "D:\\مدارس/REP3.mdb"}};
  for (const Case& c : besides) EXPECT_EQ(SchoolFiles::beside(c.folder).registryPath(), c.registry) << c.folder;
}

// REP3.MDB, m1aref.mdb in a folder ZIRO95 under an Arabic name: the paths built with the host's
// spelling reach them.
TEST(SchoolFiles, ReachesTheFilesInAnyLetterCase) {
  namespace fs = std::filesystem;
  register_test::TemporaryFolder temporary("school-case");
  const fs::path root = temporary.path() / u8"مدرسة النور";
  fs::create_directories(root / "ZIRO95");
  for (const char* name : {"REP3.MDB", "m1aref.mdb", "MAAREF.MDB"}) std::ofstream(root / "ZIRO95" / name) << name;
  auto contents = [](const std::string& path) {
    std::ifstream in(mdb::pathFromUtf8(path));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };

  const SchoolFiles files(mdb::utf8FromPath(root / "ziro95"));
  EXPECT_EQ(contents(files.registryPath()), "REP3.MDB");
  EXPECT_EQ(contents(files.singleSchoolPath()), "MAAREF.MDB");
  auto school = files.schoolPath("1");
  ASSERT_TRUE(school.isOk());
  EXPECT_EQ(contents(*school), "m1aref.mdb");
}

}  // namespace
}  // namespace data
