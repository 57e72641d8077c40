// The work of one daily register window (lateness Form3 or absence Form5), without widgets.
//
// The window owns its controls and calls one method per event; the session holds what the window
// needs between events: the school list, the roster it shows (List4 / List5) and the school that
// roster belongs to. Every method returns what the window must show.
//
// Each register acts on the school whose roster it shows: the session keeps the path and the
// academic year of its own school choice, and its refresh, add, remove and details work on that
// school even after the other register has chosen another school for the process. The process-wide
// values (data::ActiveSchool) are still set at every school choice, for the history windows.
//
// An add or a remove click is one transaction: every row it appends, deletes or renumbers lands,
// or on a failure none does, and the error names the file and the problem.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/active_school.h"
#include "data/register_kind.h"
#include "data/school_files.h"
#include "data/store.h"
#include "registers/register_types.h"

namespace registers {

class RegisterSession {
 public:
  RegisterSession(data::RegisterKind kind, data::StoreOpener& stores, data::ActiveSchool& active,
                  data::SchoolFiles files);
  ~RegisterSession();

  data::RegisterKind kind() const { return kind_; }
  const data::RegisterTraits& traits() const { return data::traitsOf(kind_); }

  // Loading the window, before its date boxes are set: tests that REP3.mdb exists, reads the
  // school list from MAR1 in stored order, or in single-school mode sets the path to maAREF.mdb
  // (for the process and for this register). It selects no school: the window then makes entry 0
  // of Combo1 current, which runs selectSchool(0, …) as a click does; then it writes today's Hijri
  // date (data::todayHijri) into the boxes (each change refreshes), selects Combo2's first entry
  // and refreshes once more. An engine error (REP3.mdb unreadable) is returned as a Status.
  mdb::Result<LoadOutcome> load();

  // A click on school `index` of Combo1: sets the path ("m" + code + "AREF.mdb"; a code leaving
  // the folder is refused before anything changes), reads the academic year from sch_start1 when
  // it has a row (else the year in force stays), then refreshes the roster for `dates`.
  mdb::Result<RosterView> selectSchool(size_t index, const DateBoxes& dates);

  // The roster refresh, run by every change of a date box and after the school choice. On an
  // engine error the roster and the lists are left empty and the error is returned.
  mdb::Result<RosterView> refresh(const DateBoxes& dates);

  // The add button: appends one row per ticked present name (names in List2's order), then
  // refreshes. Lateness refuses a duration of 24 hours or more before anything is written; both
  // refuse a serial past 32767 (the whole click is rolled back).
  mdb::Result<AddOutcome> add(const std::vector<std::string>& tickedPresent,
                              const DateBoxes& dates, const EntryInput& input);

  // The remove button: deletes, per ticked recorded name (names in List3's order), the first row
  // for the date of the first namesake that has one; lateness renumbers that employee's remaining
  // rows 1, 2, 3… in store order; absence leaves a gap. Then refreshes.
  mdb::Result<RemoveOutcome> remove(const std::vector<std::string>& tickedRecorded,
                                    const DateBoxes& dates);

  // A click on a name in the recorded list: the details of the first namesake's row for the date,
  // each step skipped on failure. Never fails as a whole.
  DetailsView details(const std::string& clickedName, const DateBoxes& dates);

  // What the last refresh left, for the window and for the history window it opens.
  const Roster& roster() const { return roster_; }
  const RosterView& view() const { return view_; }
  // The school database of the roster on screen (what add/remove/details/history act on).
  const std::string& schoolPath() const { return rosterPath_; }
  // The academic year written into new rows: the one in force when this register chose its school.
  const std::string& academicYear() const { return rosterYear_; }
  const std::vector<std::string>& schoolNames() const { return schoolNames_; }
  const std::vector<std::string>& schoolCodes() const { return schoolCodes_; }

 private:
  mdb::Result<std::shared_ptr<data::Store>> openSchool(const std::string& path);

  data::RegisterKind kind_;
  data::StoreOpener& stores_;
  data::ActiveSchool& active_;
  data::SchoolFiles files_;

  std::vector<std::string> schoolNames_;
  std::vector<std::string> schoolCodes_;
  std::string chosenPath_;  // this register's school choice
  std::string chosenYear_;  // the academic year in force right after that choice
  std::string rosterPath_;  // the school of the roster on screen
  std::string rosterYear_;
  Roster roster_;
  RosterView view_;
};

}  // namespace registers
