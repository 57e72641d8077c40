// Recording, removing and showing lateness rows (table em_takhir).
//
// Serials of one employee's rows run 1, 2, 3… without gaps: an added row takes the employee's
// row count plus 1, and a removal renumbers the remaining rows in the order the store returns
// them, first to 1001, 1002… and then to 1, 2…, so that no two rows ever share a serial.
#pragma once

#include <string>
#include <vector>

#include "data/store.h"
#include "registers/register_queries.h"
#include "registers/register_types.h"

namespace registers {

struct LatenessAdded {
  int rowsWritten = 0;
  std::string hoursBox;
  std::string minutesBox;
};

class LatenessEntries {
 public:
  // One row per ticked row, for the first employee it stands for, in one transaction.
  // A duration of 24 hours or more, or a duration box that holds no whole number, is refused
  // before the transaction starts; a serial past 32767 rolls the whole click back. With no
  // employee to record nothing is read or locked.
  static mdb::Result<LatenessAdded> addEmployees(data::Store& school, const Roster& roster,
                                                 const std::vector<RosterPositions>& ticked, const DateBoxes& dates,
                                                 const EntryInput& input, const std::string& academicYear);

  // Per ticked row: the first employee it stands for with a row on the date loses that row, and
  // his remaining rows are renumbered. One transaction, begun only when a row is to go (so a
  // click that removes nothing takes no lock). Returns the number of rows deleted.
  static mdb::Result<int> removeEmployees(data::Store& school, const Roster& roster,
                                          const std::vector<RosterPositions>& ticked, const DateBoxes& dates);

  // The details of the first of `who` with a row on the date; `school` is null when the file
  // could not be opened.
  static DetailsView detailsOf(data::Store* school, const Roster& roster, const RosterPositions& who,
                               const DateBoxes& dates);

  // The same for rows known only by their names (every namesake, in roster order).
  static mdb::Result<LatenessAdded> add(data::Store& school, const Roster& roster,
                                        const std::vector<std::string>& ticked, const DateBoxes& dates,
                                        const EntryInput& input, const std::string& academicYear) {
    return addEmployees(school, roster, positionsOfNames(roster, ticked), dates, input, academicYear);
  }
  static mdb::Result<int> remove(data::Store& school, const Roster& roster, const std::vector<std::string>& ticked,
                                 const DateBoxes& dates) {
    return removeEmployees(school, roster, positionsOfNames(roster, ticked), dates);
  }
  static DetailsView details(data::Store* school, const Roster& roster, const std::string& name,
                             const DateBoxes& dates) {
    return detailsOf(school, roster, positionsOfName(roster, name), dates);
  }
};

}  // namespace registers
