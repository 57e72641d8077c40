/*
 * Builds the in-memory registry and school databases that register tests run on, and reads rows
 * back from them. A test adds schools first, then employees and register rows, and finally asks
 * for a session, which loads the registry and shows a roster. The opener holds the stores by path,
 * so a store returned by addSchool is the one a session later works on. Failed appends and selects
 * are reported as test failures at the point where they occur.
 */
#include "school_fixture.h"

#include <gtest/gtest.h>

#include "data/value_conversion.h"

namespace registers::testing {

namespace t = data::tables;
using mdb::Value;

// The registry starts with tables but no schools, which a session's load takes as single-school
// mode until addSchool appends a row.
SchoolFixture::SchoolFixture() {
  registry = opener.create(files.registryPath());
  t::addRegistryTables(*registry);
}

// The order of calls fixes the index later given to selectSchool. The registry row and the store
// must agree on the code, since a session finds the file through it. A null year leaves the
// settings table without a row, which differs from a row with an empty year.
std::shared_ptr<data::MemoryStore> SchoolFixture::addSchool(const std::string& code, const std::string& name,
                                                            const char* year, const t::SchoolTableTypes& types) {
  EXPECT_TRUE(registry->append(t::kSchools, {{t::kSchoolName, Value{name}}, {t::kSchoolCode, Value{code}}}).isOk());
  auto school = opener.create(pathOf(code));
  t::addSchoolTables(*school, types);
  if (year != nullptr) {
    EXPECT_TRUE(school->append(t::kSchoolSettings, {{t::kAcademicYear, Value{year}}}).isOk());
  }
  return school;
}

void SchoolFixture::addEmployee(data::MemoryStore& school, Value number, Value n1, Value n2, Value n3, Value n4) {
  auto r = school.append(
      t::kEmployees,
      {{t::kEmployeeNumber, number}, {t::kName1, n1}, {t::kName2, n2}, {t::kName3, n3}, {t::kName4, n4}});
  EXPECT_TRUE(r.isOk()) << r.status().message();
}

namespace {
// Leaves the column out of the append when a part is empty, so the table's default applies;
// writing an empty text would test something else.
void addDate(std::vector<data::Field>& fields, const char* d, const char* m, const char* y, const DateBoxes& date) {
  if (!date.day.empty()) fields.push_back({d, Value{date.day}});
  if (!date.month.empty()) fields.push_back({m, Value{date.month}});
  if (!date.year.empty()) fields.push_back({y, Value{date.year}});
}
}  // namespace

void SchoolFixture::addLateness(data::MemoryStore& school, const std::string& number, double serial,
                                const DateBoxes& date, Value kind, Value duration, Value reason) {
  std::vector<data::Field> fields{{t::kEmployeeNumber, Value{number}}, {t::kSerial, Value{serial}}};
  addDate(fields, "date1_d", "date1_m", "date1_y", date);
  fields.push_back({"alnow", kind});
  fields.push_back({t::kDuration, duration});
  fields.push_back({"alsabab", reason});
  auto r = school.append(t::kLateness, fields);
  EXPECT_TRUE(r.isOk()) << r.status().message();
}

// Takes the serial as a Value, unlike addLateness, so a test can also store a null or a
// non-numeric one. The date and detail columns have their own names in this table.
void SchoolFixture::addAbsence(data::MemoryStore& school, const std::string& number, Value serial,
                               const DateBoxes& date, Value excuse, Value remark) {
  std::vector<data::Field> fields{{t::kEmployeeNumber, Value{number}}, {t::kSerial, serial}};
  addDate(fields, "date_d", "date_m", "date_y", date);
  fields.push_back({"othr", excuse});
  fields.push_back({"remark", remark});
  auto r = school.append(t::kAbsence, fields);
  EXPECT_TRUE(r.isOk()) << r.status().message();
}

// The session uses the fixture's opener and active school, so the fixture must outlive it. Load
// comes first because it decides the branch: with listed schools the index is selected, otherwise
// the index is ignored and a refresh builds the roster. A session is returned even when a step
// failed.
std::unique_ptr<RegisterSession> SchoolFixture::session(data::RegisterKind kind, size_t index, const DateBoxes& date) {
  auto s = std::make_unique<RegisterSession>(kind, opener, active, files);
  auto loaded = s->load();
  EXPECT_TRUE(loaded.isOk()) << loaded.status().message();
  if (loaded.isOk() && !loaded->singleSchool) {
    auto view = s->selectSchool(index, date);
    EXPECT_TRUE(view.isOk()) << view.status().message();
  } else {
    EXPECT_TRUE(s->refresh(date).isOk());
  }
  return s;
}

data::RowSet SchoolFixture::rows(data::MemoryStore& school, const char* table, const std::string& number) {
  auto r = school.select({table, {{t::kEmployeeNumber, Value{number}}}, {}});
  EXPECT_TRUE(r.isOk()) << r.status().message();
  return r.isOk() ? *r : data::RowSet{};
}

std::vector<double> SchoolFixture::serials(data::MemoryStore& school, const char* table, const std::string& number) {
  data::RowSet set = rows(school, table, number);
  std::vector<double> out;
  // A serial with no numeric value becomes -1 instead of being dropped, so the result keeps one
  // entry per row.
  for (size_t i = 0; i < set.rows.size(); ++i) out.push_back(data::numericValue(set.at(i, t::kSerial)).value_or(-1));
  return out;
}

}  // namespace registers::testing
