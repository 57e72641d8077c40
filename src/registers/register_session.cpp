#include "registers/register_session.h"

#include "data/school_tables.h"
#include "data/text_rules.h"
#include "registers/absence_entries.h"
#include "registers/lateness_entries.h"
#include "registers/register_queries.h"
#include "registers/roster_refresh.h"

namespace registers {

namespace t = data::tables;

RegisterSession::RegisterSession(data::RegisterKind kind, data::StoreOpener& stores, data::ActiveSchool& active,
                                 data::SchoolFiles files)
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
    return mdb::Status::error(mdb::ErrorCode::InvalidArgument, mdb::ErrorKind::Explained,
                              "لا توجد مدرسة في هذا الموضع من القائمة");
  }
  auto path = files_.schoolPath(schoolCodes_[index]);
  if (!path) {
    // The chooser now shows the refused school's name: nothing of the previous school may stay
    // behind it, or the next date typed or click would act on that school under this name.
    chosenPath_.clear();
    rosterPath_.clear();
    roster_ = {};
    view_ = {};
    return path.status();
  }
  chosenPath_ = *path;
  active_.setSchoolDatabasePath(chosenPath_);
  chosenYear_ = active_.currentAcademicYear();

  auto school = openSchool(chosenPath_);
  mdb::Status failure;
  if (school) {
    auto settings = (*school)->select({t::kSchoolSettings, {}, {t::kAcademicYear}});
    if (settings) {
      if (!settings->rows.empty()) active_.setCurrentAcademicYear(data::valueText(settings->at(0, t::kAcademicYear)));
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
  // No school chosen (its code was refused): an empty roster, and nothing to report again.
  if (rosterPath_.empty()) return view_;
  auto school = openSchool(rosterPath_);
  if (!school) return school.status();
  auto refreshed = RosterRefresh::run(**school, kind_, dates);
  if (!refreshed) return refreshed.status();
  roster_ = std::move(refreshed->roster);
  view_ = std::move(refreshed->view);
  return view_;
}

namespace {

bool nobody(const std::vector<RosterPositions>& ticked) {
  for (const RosterPositions& positions : ticked)
    if (!positions.empty()) return false;
  return true;
}

}  // namespace

mdb::Result<AddOutcome> RegisterSession::add(const std::vector<std::string>& tickedPresent, const DateBoxes& dates,
                                             const EntryInput& input) {
  return addRows(positionsOfNames(roster_, tickedPresent), dates, input);
}

mdb::Result<AddOutcome> RegisterSession::addEmployees(const std::vector<size_t>& tickedPresent, const DateBoxes& dates,
                                                      const EntryInput& input) {
  return addRows(positionsOfEmployees(roster_, tickedPresent), dates, input);
}

mdb::Result<AddOutcome> RegisterSession::addRows(const std::vector<RosterPositions>& ticked, const DateBoxes& dates,
                                                 const EntryInput& input) {
  AddOutcome outcome;
  outcome.hoursBox = input.hoursBox;
  outcome.minutesBox = input.minutesBox;
  if (nobody(ticked)) {
    // Nothing to write: the click only refreshes the roster, and so works while another program
    // holds the file.
    auto view = refresh(dates);
    if (!view) return view.status();
    outcome.view = *view;
    return outcome;
  }
  if (rosterPath_.empty()) return outcome;  // no school chosen: nobody can be ticked either
  auto school = openSchool(rosterPath_);
  if (!school) return school.status();
  if (kind_ == data::RegisterKind::Lateness) {
    auto added = LatenessEntries::addEmployees(**school, roster_, ticked, dates, input, rosterYear_);
    if (!added) return added.status();
    outcome.rowsWritten = added->rowsWritten;
    outcome.hoursBox = added->hoursBox;
    outcome.minutesBox = added->minutesBox;
  } else {
    auto added = AbsenceEntries::addEmployees(**school, roster_, ticked, dates, input, rosterYear_);
    if (!added) return added.status();
    outcome.rowsWritten = *added;
  }
  // The rows have landed: whatever happens to the refresh, the click is not reported as failed.
  auto view = refresh(dates);
  if (view) {
    outcome.view = *view;
  } else if (outcome.rowsWritten > 0) {
    outcome.refreshFailed = view.status();
  } else {
    return view.status();
  }
  return outcome;
}

mdb::Result<RemoveOutcome> RegisterSession::remove(const std::vector<std::string>& tickedRecorded,
                                                   const DateBoxes& dates) {
  return removeRows(positionsOfNames(roster_, tickedRecorded), dates);
}

mdb::Result<RemoveOutcome> RegisterSession::removeEmployees(const std::vector<size_t>& tickedRecorded,
                                                            const DateBoxes& dates) {
  return removeRows(positionsOfEmployees(roster_, tickedRecorded), dates);
}

mdb::Result<RemoveOutcome> RegisterSession::removeRows(const std::vector<RosterPositions>& ticked,
                                                       const DateBoxes& dates) {
  RemoveOutcome outcome;
  if (!nobody(ticked)) {
    auto school = openSchool(rosterPath_);
    if (!school) return school.status();
    auto removed = kind_ == data::RegisterKind::Lateness
                       ? LatenessEntries::removeEmployees(**school, roster_, ticked, dates)
                       : AbsenceEntries::removeEmployees(**school, roster_, ticked, dates);
    if (!removed) return removed.status();
    outcome.rowsRemoved = *removed;
  }
  auto view = refresh(dates);
  if (view) {
    outcome.view = *view;
  } else if (outcome.rowsRemoved > 0) {
    outcome.refreshFailed = view.status();
  } else {
    return view.status();
  }
  return outcome;
}

DetailsView RegisterSession::details(const std::string& clickedName, const DateBoxes& dates) {
  return detailsRow(positionsOfName(roster_, clickedName), dates);
}

DetailsView RegisterSession::detailsOf(size_t employee, const DateBoxes& dates) {
  const std::vector<RosterPositions> who = positionsOfEmployees(roster_, {employee});
  return detailsRow(who.front(), dates);
}

DetailsView RegisterSession::detailsRow(const RosterPositions& who, const DateBoxes& dates) {
  auto school = openSchool(rosterPath_);
  data::Store* store = school ? school->get() : nullptr;
  DetailsView view = kind_ == data::RegisterKind::Lateness ? LatenessEntries::detailsOf(store, roster_, who, dates)
                                                           : AbsenceEntries::detailsOf(store, roster_, who, dates);
  if (!school) view.skipped = school.status();
  return view;
}

}  // namespace registers
