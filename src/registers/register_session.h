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
  // the folder is refused: the process-wide values stay, and this register forgets its school,
  // its roster and its lists until another school is chosen), reads the academic year from sch_start1 when
  // it has a row (else the year in force stays), then refreshes the roster for `dates`.
  mdb::Result<RosterView> selectSchool(size_t index, const DateBoxes& dates);

  // The roster refresh, run by every change of a date box and after the school choice. On an
  // engine error the roster and the lists are left empty and the error is returned.
  mdb::Result<RosterView> refresh(const DateBoxes& dates);

  // The add button: appends one row per ticked present employee (roster positions, in List2's
  // order), then refreshes. Lateness refuses a duration of 24 hours or more before anything is
  // written; both refuse a serial past 32767 (the whole click is rolled back). With nothing
  // ticked only the roster is refreshed: no lock is taken. An error means nothing was written;
  // rows that landed before the refresh failed come back with refreshFailed set.
  mdb::Result<AddOutcome> addEmployees(const std::vector<size_t>& tickedPresent, const DateBoxes& dates,
                                       const EntryInput& input);

  // The remove button: deletes, per ticked recorded employee (in List3's order), his first row
  // for the date; lateness renumbers that employee's remaining rows 1, 2, 3… in store order;
  // absence leaves a gap. Then refreshes. A click that finds no row to delete only refreshes.
  mdb::Result<RemoveOutcome> removeEmployees(const std::vector<size_t>& tickedRecorded, const DateBoxes& dates);

  // A click on a row of the recorded list: the details of that employee's row for the date, each
  // step skipped on failure. Never fails as a whole.
  DetailsView detailsOf(size_t employee, const DateBoxes& dates);

  // The same for rows known only by their names: each name stands for every employee of that
  // name, the first in roster order (with a row on the date, for remove and details) answering.
  mdb::Result<AddOutcome> add(const std::vector<std::string>& tickedPresent, const DateBoxes& dates,
                              const EntryInput& input);
  mdb::Result<RemoveOutcome> remove(const std::vector<std::string>& tickedRecorded, const DateBoxes& dates);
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
  mdb::Result<AddOutcome> addRows(const std::vector<RosterPositions>& ticked, const DateBoxes& dates,
                                  const EntryInput& input);
  mdb::Result<RemoveOutcome> removeRows(const std::vector<RosterPositions>& ticked, const DateBoxes& dates);
  DetailsView detailsRow(const RosterPositions& who, const DateBoxes& dates);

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
