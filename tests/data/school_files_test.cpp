/*
 * Checks the paths built from a folder and a school code, and which codes are refused. The tests
 * create no files, so the expected paths are the names as built, not spellings found on disk. The
 * last test covers the active school shared by the whole process.
 */
#include "data/school_files.h"

#include <string>

#include <gtest/gtest.h>

#include "data/active_school.h"

namespace data {
namespace {

TEST(SchoolFiles, BuildsTheFixedNamesInTheFolder) {
  // The slash at the end must not be doubled in the paths built from it.
  SchoolFiles files("/x/drive_c/ziro95/");
  EXPECT_EQ(files.registryPath(), "/x/drive_c/ziro95/REP3.mdb");
  EXPECT_EQ(files.singleSchoolPath(), "/x/drive_c/ziro95/maAREF.mdb");
  struct Case {
    const char* code;
    const char* path;
  };
  const Case cases[] = {{"7", "/x/drive_c/ziro95/m7AREF.mdb"},
                        {" 7", "/x/drive_c/ziro95/m 7AREF.mdb"},  // the code exactly as read
                        {"", "/x/drive_c/ziro95/mAREF.mdb"},
                        {"12a", "/x/drive_c/ziro95/m12aAREF.mdb"},
                        {"مدرسة", "/x/drive_c/ziro95/mمدرسةAREF.mdb"},
                        {".", "/x/drive_c/ziro95/m.AREF.mdb"}};
  for (const Case& c : cases) {
    auto path = files.schoolPath(c.code);
    ASSERT_TRUE(path.isOk()) << c.code;
    EXPECT_EQ(*path, c.path);
  }
}

TEST(SchoolFiles, RefusesACodeThatWouldLeaveTheFolder) {
  SchoolFiles files("/x/ziro95");
  // Either slash, a colon or ".." is enough for a refusal, while the single "." above is accepted
  // as part of a name.
  for (const char* code : {"/../../etc/passwd", "..", "a/b", "a\\b", "..\\x", "C:", "c:\\y"}) {
    auto path = files.schoolPath(code);
    ASSERT_FALSE(path.isOk()) << code;
    EXPECT_EQ(path.status().code(), mdb::ErrorCode::InvalidArgument);
    EXPECT_NE(path.status().message().find(code), std::string::npos) << "the message names the code";
    EXPECT_NE(path.status().message().find("رمز المدرسة"), std::string::npos);
  }
  // The length of 4 keeps the zero byte and what follows it; without it the string would end after
  // "1".
  EXPECT_FALSE(files.schoolPath(std::string("1\0/x", 4)).isOk());
}

// The files beside a school's own file: its folder, however the path was spelt.
TEST(SchoolFiles, TheFilesBesideASchoolFileAreThoseOfItsFolder) {
  struct Case {
    const char* file;
    const char* registry;
  };
  const Case cases[] = {{"/x/ziro95/m1AREF.mdb", "/x/ziro95/REP3.mdb"}, {"/x/مدارس/m1AREF.mdb", "/x/مدارس/REP3.mdb"}};
  for (const Case& c : cases) EXPECT_EQ(SchoolFiles::beside(c.file).registryPath(), c.registry) << c.file;
}

TEST(ActiveSchool, TheProcessHasOneSharedInstanceStartingEmpty) {
  ActiveSchool& a = ActiveSchool::process();
  EXPECT_EQ(&a, &ActiveSchool::process());
  // Holds only while no earlier test in the same process has set the shared instance.
  EXPECT_EQ(a.schoolDatabasePath(), "");
  EXPECT_EQ(a.currentAcademicYear(), "");
}

}  // namespace
}  // namespace data
