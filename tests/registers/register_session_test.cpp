/*
 * Drives register sessions against in-memory databases, from loading the registry through choosing
 * a school to adding and removing rows. Test bodies fill the stores first and then load a session,
 * because the roster is taken from what the stores hold when a school is chosen or refreshed.
 * Sessions share the fixture's opener and active school, so a choice made by one session is
 * visible outside it. The checks therefore compare three things that can drift apart: the
 * session's own path and roster, the shared active school, and the rows that landed in a store.
 */
#include "registers/register_session.h"

#include <gtest/gtest.h>

#include "school_fixture.h"

namespace registers::testing {
namespace {

using data::RegisterKind;
using mdb::Value;
using Names = std::vector<std::string>;
namespace t = data::tables;

TEST(RegisterSessionLoad, AMissingRegistryIsReportedAndNothingElseHappens) {
  SchoolFixture fx;
  fx.opener.erase(fx.files.registryPath());
  // A marker set before load, so the check below can tell "left alone" from "cleared".
  fx.active.setSchoolDatabasePath("before");
  RegisterSession s(RegisterKind::Lateness, fx.opener, fx.active, fx.files);
  auto loaded = s.load();
  ASSERT_TRUE(loaded.isOk());
  EXPECT_TRUE(loaded->registryMissing);
  EXPECT_TRUE(loaded->schoolNames.empty());
  EXPECT_EQ(fx.active.schoolDatabasePath(), "before");
  // Zero opens means load found the registry missing without trying to open it.
  EXPECT_EQ(fx.opener.openCount(fx.files.registryPath()), 0);
  EXPECT_STREQ(data::kMissingRegistryMessage, "هذا الملف غير موجود C:\\ziro95\\REP3.mdb");
}

// The index given to selectSchool is a position in the listed names and not a school code: index 2
// here selects code 7, whose file is the one ending in m7AREF.mdb.
TEST(RegisterSessionLoad, ListsSchoolsInStoredOrderAndChoosingOneSetsPathAndYear) {
  SchoolFixture fx;
  fx.addSchool("1", "الأولى", "1444/1445");
  fx.addSchool("2", "الثانية", nullptr);  // sch_start1 without a row
  auto third = fx.addSchool("7", "الثالثة", "1445/1446");
  SchoolFixture::addEmployee(*third, Value{"5"}, Value{"هشام"});
  RegisterSession s(RegisterKind::Absence, fx.opener, fx.active, fx.files);
  auto loaded = s.load();
  ASSERT_TRUE(loaded.isOk());
  EXPECT_FALSE(loaded->singleSchool);
  EXPECT_EQ(loaded->schoolNames, (Names{"الأولى", "الثانية", "الثالثة"}));

  ASSERT_TRUE(s.selectSchool(0, kDate).isOk());
  EXPECT_EQ(fx.active.schoolDatabasePath(), fx.pathOf("1"));
  EXPECT_EQ(fx.active.currentAcademicYear(), "1444/1445");
  ASSERT_TRUE(s.selectSchool(1, kDate).isOk());
  EXPECT_EQ(fx.active.schoolDatabasePath(), fx.pathOf("2"));
  EXPECT_EQ(fx.active.currentAcademicYear(), "1444/1445") << "an empty sch_start1 keeps the year";
  EXPECT_EQ(s.academicYear(), "1444/1445");
  auto view = s.selectSchool(2, kDate);
  ASSERT_TRUE(view.isOk());
  EXPECT_EQ(fx.active.schoolDatabasePath(), fx.pathOf("7"));
  EXPECT_EQ(fx.active.currentAcademicYear(), "1445/1446");
  // The four name parts are joined with single spaces even when empty, so a lone first name is
  // followed by three spaces.
  EXPECT_EQ(view->present, Names{"هشام   "});
  EXPECT_EQ(s.schoolPath(), fx.pathOf("7"));
  EXPECT_EQ(s.roster().numbers, Names{"5"});
  // Three schools are listed, so index 3 is one past the end and must come back as an error.
  EXPECT_FALSE(s.selectSchool(3, kDate).isOk());
}

// The fixture's registry has its tables but no rows here. Load then sets the path and year itself,
// so the test goes straight to refresh to build the roster, with no selectSchool in between.
TEST(RegisterSessionLoad, AnEmptyRegistryMeansSingleSchoolMode) {
  SchoolFixture fx;
  auto only = fx.opener.create(fx.files.singleSchoolPath());
  t::addSchoolTables(*only);
  ASSERT_TRUE(only->append(t::kSchoolSettings, {{t::kAcademicYear, Value{"1446"}}}).isOk());
  SchoolFixture::addEmployee(*only, Value{"1"}, Value{"وليد"});
  RegisterSession s(RegisterKind::Lateness, fx.opener, fx.active, fx.files);
  auto loaded = s.load();
  ASSERT_TRUE(loaded.isOk());
  EXPECT_TRUE(loaded->singleSchool);
  EXPECT_TRUE(loaded->schoolNames.empty());
  EXPECT_EQ(fx.active.schoolDatabasePath(), fx.folderPath("maAREF.mdb"));
  EXPECT_EQ(fx.active.currentAcademicYear(), "1446") << "the one school's year is read too";
  auto view = s.refresh(kDate);
  ASSERT_TRUE(view.isOk());
  EXPECT_EQ(view->present, Names{"وليد   "});
  ASSERT_TRUE(s.add({"وليد   "}, kDate, {0, "", "", ""}).isOk());
  // The year read during load has to reach the new row, otherwise lateness would be filed without
  // its academic year.
  EXPECT_EQ(SchoolFixture::rows(*only, t::kLateness, "1").at(0, "aamderasi"), Value{"1446"});
}

TEST(RegisterSessionLoad, ASchoolCodeThatLeavesTheFolderIsRefusedAndChangesNothing) {
  SchoolFixture fx;
  auto first = fx.addSchool("1", "سليمة", "1445");
  SchoolFixture::addEmployee(*first, Value{"1"}, Value{"وليد"});
  // Appended directly, since addSchool would also create a store under this code. Put into the
  // file name pattern, the code gives /drive_c/ziro95/m/../../xAREF.mdb, which resolves to
  // /drive_c/xAREF.mdb, outside the school folder.
  ASSERT_TRUE(
      fx.registry->append(t::kSchools, {{t::kSchoolName, Value{"خبيثة"}}, {t::kSchoolCode, Value{"/../../x"}}}).isOk());
  auto s = fx.session(RegisterKind::Lateness, 0);
  ASSERT_EQ(s->roster().numbers.size(), 1u);
  auto refused = s->selectSchool(1, kDate);
  ASSERT_FALSE(refused.isOk());
  EXPECT_EQ(refused.status().code(), mdb::ErrorCode::InvalidArgument);
  // The shared active school keeps its last good value, while the session's own path is emptied
  // below.
  EXPECT_EQ(fx.active.schoolDatabasePath(), fx.pathOf("1"));
  // The register forgets the previous school: nothing it does next may land in school 1's file
  // while the chooser names the refused school.
  EXPECT_EQ(s->schoolPath(), "");
  EXPECT_TRUE(s->roster().numbers.empty());
  auto view = s->refresh(kDate);
  ASSERT_TRUE(view.isOk()) << "typing a date after the refusal reports nothing again";
  EXPECT_TRUE(view->present.empty());
  EXPECT_EQ(view->presentCount, "0");
}

TEST(RegisterSessionLoad, AMissingSchoolFileIsAnErrorAndLeavesNoStaleRoster) {
  SchoolFixture fx;
  auto first = fx.addSchool("1", "أ", "1445");
  SchoolFixture::addEmployee(*first, Value{"1"}, Value{"x"});
  fx.addSchool("2", "ب", "1445");
  // The registry row stays, so school 2 is still listed and can be chosen; the failure comes from
  // opening its file.
  fx.opener.erase(fx.pathOf("2"));
  auto s = fx.session(RegisterKind::Lateness, 0);
  ASSERT_EQ(s->roster().numbers.size(), 1u);
  auto failed = s->selectSchool(1, kDate);
  ASSERT_FALSE(failed.isOk());
  EXPECT_NE(failed.status().message().find(fx.pathOf("2")), std::string::npos);
  EXPECT_TRUE(s->roster().numbers.empty());
  EXPECT_TRUE(s->view().present.empty());
  // A tick left on screen from the old roster can no longer write into either school.
  auto added = s->add({"x   "}, kDate, {0, "", "", ""});
  EXPECT_FALSE(added.isOk());
  EXPECT_TRUE(SchoolFixture::rows(*first, t::kLateness, "1").rows.empty());
}

// Both registers open: the absence register chooses another school after the lateness register
// showed its roster. The lateness register goes on acting on the school it shows.
TEST(RegisterSessionMend, EachRegisterActsOnTheSchoolWhoseRosterItShows) {
  // Both employees carry number 1, so a write sent to the wrong school would still find a matching
  // number there. The different names and years are what tell the two schools apart.
  SchoolFixture fx;
  auto a = fx.addSchool("1", "أ", "1444");
  auto b = fx.addSchool("2", "ب", "1445");
  SchoolFixture::addEmployee(*a, Value{"1"}, Value{"سامي"});
  SchoolFixture::addEmployee(*b, Value{"1"}, Value{"غيره"});
  auto lateness = fx.session(RegisterKind::Lateness, 0);
  // Created second on purpose: the shared active school now points at school 2 while the lateness
  // session still shows school 1.
  auto absence = fx.session(RegisterKind::Absence, 1);
  EXPECT_EQ(fx.active.schoolDatabasePath(), fx.pathOf("2"));
  EXPECT_EQ(fx.active.currentAcademicYear(), "1445");

  auto added = lateness->add({"سامي   "}, kDate, {0, "", "0", "10"});
  ASSERT_TRUE(added.isOk()) << added.status().message();
  EXPECT_EQ(added->view.recorded, Names{"سامي   "}) << "the roster stays the lateness register's school";
  data::RowSet written = SchoolFixture::rows(*a, t::kLateness, "1");
  ASSERT_EQ(written.rows.size(), 1u);
  EXPECT_EQ(written.at(0, "aamderasi"), Value{"1444"}) << "with its own school's year";
  EXPECT_TRUE(SchoolFixture::rows(*b, t::kLateness, "1").rows.empty());
  EXPECT_EQ(lateness->schoolPath(), fx.pathOf("1"));
  EXPECT_EQ(lateness->details("سامي   ", kDate).minutesBox, "10");
  ASSERT_TRUE(lateness->remove({"سامي   "}, kDate).isOk());
  EXPECT_TRUE(SchoolFixture::rows(*a, t::kLateness, "1").rows.empty());
  // The other session still reads school 2 after the add and remove in school 1.
  EXPECT_EQ(absence->refresh(kDate)->present, Names{"غيره   "});
}

}  // namespace
}  // namespace registers::testing
