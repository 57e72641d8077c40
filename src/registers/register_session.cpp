#include "registers/register_session.h"

#include "data/school_tables.h"
#include "data/text_rules.h"
#include "registers/absence_entries.h"
#include "registers/lateness_entries.h"
#include "registers/roster_refresh.h"

namespace registers {

namespace t = data::tables;

RegisterSession::RegisterSession(data::RegisterKind kind, data::StoreOpener& stores,
                                 data::ActiveSchool& active, data::SchoolFiles files)
    : kind_(kind), stores_(stores), active_(active), files_(std::move(files)) {}

RegisterSession::~RegisterSession() = default;

mdb::Result<std::shared_ptr<data::Store>> RegisterSession::openSchool(const std::string& path) {
  return stores_.open(path);
}

mdb::Result<LoadOutcome> RegisterSession::load() {
  LoadOutcome outcome;
  schoolNames_.clear();
  schoolCodes_.clear();
  const std::string registryPath = files_.registryPath();
  if (!stores_.fileExists(registryPath)) {
    outcome.registryMissing = true;
    return outcome;
  }
  auto registry = stores_.open(registryPath);
  if (!registry) return registry.status();
  auto schools = (*registry)->select({t::kSchools, {}, {t::kSchoolName, t::kSchoolCode}});
  if (!schools) return schools.status();
  for (size_t r = 0; r < schools->rows.size(); ++r) {
    // A null name or code reads as the empty text.
    schoolNames_.push_back(data::valueText(schools->at(r, t::kSchoolName)));
    schoolCodes_.push_back(data::valueText(schools->at(r, t::kSchoolCode)));
  }
  outcome.schoolNames = schoolNames_;
  if (schoolNames_.empty()) {
    outcome.singleSchool = true;
    chosenPath_ = files_.singleSchoolPath();
    active_.setSchoolDatabasePath(chosenPath_);
    // The host never read the year in single-school mode and wrote every row with an empty one.
    // The one school's own year is read here when it can be; if it cannot, the year in force stays
    // and the roster refresh that follows reports the file's problem.
    if (auto school = openSchool(chosenPath_)) {
      auto settings = (*school)->select({t::kSchoolSettings, {}, {t::kAcademicYear}});
      if (settings && !settings->rows.empty())
        active_.setCurrentAcademicYear(data::valueText(settings->at(0, t::kAcademicYear)));
    }
    chosenYear_ = active_.currentAcademicYear();
  }
  return outcome;
}

mdb::Result<RosterView> RegisterSession::selectSchool(size_t index, const DateBoxes& dates) {
  if (index >= schoolCodes_.size()) {
    return mdb::Status::error(mdb::ErrorCode::InvalidArgument, mdb::ErrorKind::Explained, "لا توجد مدرسة في هذا الموضع من القائمة");
  }
  auto path = files_.schoolPath(schoolCodes_[index]);
  if (!path) return path.status();
  chosenPath_ = *path;
  active_.setSchoolDatabasePath(chosenPath_);
  chosenYear_ = active_.currentAcademicYear();

  auto school = openSchool(chosenPath_);
  mdb::Status failure;
  if (school) {
    auto settings = (*school)->select({t::kSchoolSettings, {}, {t::kAcademicYear}});
    if (settings) {
      if (!settings->rows.empty())
        active_.setCurrentAcademicYear(data::valueText(settings->at(0, t::kAcademicYear)));
      chosenYear_ = active_.currentAcademicYear();
      return refresh(dates);
    }
    failure = settings.status();
  } else {
    failure = school.status();
  }
  // Nothing of the newly chosen school can be shown; show nothing rather than the old school.
  rosterPath_ = chosenPath_;
  rosterYear_ = chosenYear_;
  roster_ = {};
  view_ = {};
  return failure;
}

mdb::Result<RosterView> RegisterSession::refresh(const DateBoxes& dates) {
  rosterPath_ = chosenPath_;
  rosterYear_ = chosenYear_;
  roster_ = {};
  view_ = {};
  auto school = openSchool(rosterPath_);
  if (!school) return school.status();
  auto refreshed = RosterRefresh::run(**school, kind_, dates);
  if (!refreshed) return refreshed.status();
  roster_ = std::move(refreshed->roster);
  view_ = std::move(refreshed->view);
  return view_;
}

mdb::Result<AddOutcome> RegisterSession::add(const std::vector<std::string>& tickedPresent,
                                             const DateBoxes& dates, const EntryInput& input) {
  auto school = openSchool(rosterPath_);
  if (!school) return school.status();
  AddOutcome outcome;
  outcome.hoursBox = input.hoursBox;
  outcome.minutesBox = input.minutesBox;
  if (kind_ == data::RegisterKind::Lateness) {
    auto added = LatenessEntries::add(**school, roster_, tickedPresent, dates, input, rosterYear_);
    if (!added) return added.status();
    outcome.rowsWritten = added->rowsWritten;
    outcome.hoursBox = added->hoursBox;
    outcome.minutesBox = added->minutesBox;
  } else {
    auto added = AbsenceEntries::add(**school, roster_, tickedPresent, dates, input, rosterYear_);
    if (!added) return added.status();
    outcome.rowsWritten = *added;
  }
  auto view = refresh(dates);
  if (!view) return view.status();
  outcome.view = *view;
  return outcome;
}

mdb::Result<RemoveOutcome> RegisterSession::remove(const std::vector<std::string>& tickedRecorded,
                                                   const DateBoxes& dates) {
  auto school = openSchool(rosterPath_);
  if (!school) return school.status();
  auto removed = kind_ == data::RegisterKind::Lateness
                     ? LatenessEntries::remove(**school, roster_, tickedRecorded, dates)
                     : AbsenceEntries::remove(**school, roster_, tickedRecorded, dates);
  if (!removed) return removed.status();
  RemoveOutcome outcome;
  outcome.rowsRemoved = *removed;
  auto view = refresh(dates);
  if (!view) return view.status();
  outcome.view = *view;
  return outcome;
}

DetailsView RegisterSession::details(const std::string& clickedName, const DateBoxes& dates) {
  auto school = openSchool(rosterPath_);
  data::Store* store = school ? school->get() : nullptr;
  DetailsView view = kind_ == data::RegisterKind::Lateness
                         ? LatenessEntries::details(store, roster_, clickedName, dates)
                         : AbsenceEntries::details(store, roster_, clickedName, dates);
  if (!school) view.skipped = school.status();
  return view;
}

}  // namespace registers
