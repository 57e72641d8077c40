/*
 * Reads a school's employees and its heading facts through the store and hands them back as text.
 * The employee list fails as a whole when its query fails, while the heading is filled as far as
 * the settings table and the registry allow. The two functions share no state and can be called in
 * either order.
 */
#include "reports/school_roster.h"

#include <algorithm>

#include "data/arabic_collator.h"
#include "data/school_tables.h"
#include "data/text_rules.h"

namespace reports {

namespace t = data::tables;

mdb::Result<std::vector<RosterEntry>> arabicRoster(data::Store& school) {
  data::Query query;
  query.table = t::kEmployees;
  query.columns = {t::kEmployeeNumber, t::kName1, t::kName2, t::kName3, t::kName4};
  auto rows = school.select(query);
  if (!rows) return rows.status();

  struct Keyed {
    std::string key;
    RosterEntry entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(rows->rows.size());
  const data::ArabicCollator& collator = data::ArabicCollator::instance();
  for (size_t r = 0; r < rows->rows.size(); ++r) {
    RosterEntry entry{
        data::valueText(rows->at(r, t::kEmployeeNumber)),
        data::fullName(rows->at(r, t::kName1), rows->at(r, t::kName2), rows->at(r, t::kName3), rows->at(r, t::kName4))};
    // The collator's key is made once per row, not again at each comparison of the sort. It has to
    // be taken before the entry is moved from below.
    std::string key = collator.sortKey(entry.name);
    keyed.push_back({std::move(key), std::move(entry)});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // Names that differ but share a key are ordered by their bytes, which keeps identical names
    // together. The number is compared as text, so "10" comes before "9".
    if (a.key != b.key) return a.key < b.key;
    if (a.entry.name != b.entry.name) return a.entry.name < b.entry.name;
    return a.entry.number < b.entry.number;
  });
  std::vector<RosterEntry> roster;
  roster.reserve(keyed.size());
  for (Keyed& k : keyed) roster.push_back(std::move(k.entry));
  return roster;
}

SchoolHeading schoolHeading(data::StoreOpener& stores, const data::SchoolFiles& files, const std::string& schoolPath,
                            data::Store& school) {
  SchoolHeading heading;
  data::Query settings;
  settings.table = t::kSchoolSettings;
  settings.columns = {t::kAcademicYear};
  if (auto year = school.select(settings); year && !year->rows.empty())
    heading.academicYear = data::valueText(year->at(0, t::kAcademicYear));

  // The year is already in place, so each early return from here on still gives a usable heading.
  if (!stores.fileExists(files.registryPath())) return heading;
  auto registry = stores.open(files.registryPath());
  if (!registry) return heading;
  data::Query schools;
  schools.table = t::kSchools;
  auto listed = (*registry)->select(schools);
  if (!listed) return heading;
  for (size_t r = 0; r < listed->rows.size(); ++r) {
    auto path = files.schoolPath(data::valueText(listed->at(r, t::kSchoolCode)));
    // A plain string comparison: schoolPath must be spelt just as files.schoolPath() builds it.
    // The first matching row wins.
    if (path && *path == schoolPath) {
      heading.schoolName = data::valueText(listed->at(r, t::kSchoolName));
      break;
    }
  }
  return heading;
}

}  // namespace reports
