// Recording, removing and showing absence rows (table em_gheyab).
//
// An added row's serial follows the serial of the employee's last row in the store's order, and a
// removal leaves a gap: absence rows are never renumbered.
#pragma once

#include <string>
#include <vector>

#include "data/store.h"
#include "registers/register_queries.h"
#include "registers/register_types.h"

namespace registers {

class AbsenceEntries {
 public:
  // One row per ticked row, for the first employee it stands for, in one transaction; a last
  // serial that is null, not a number or outside 16 bits, or a new serial past 32767, rolls the
  // whole click back. Returns the number of rows written. With no employee to record nothing is
  // read or locked.
  static mdb::Result<int> addEmployees(data::Store& school, const Roster& roster,
                                       const std::vector<RosterPositions>& ticked, const DateBoxes& dates,
                                       const EntryInput& input, const std::string& academicYear);

  // Per ticked row: the first employee it stands for with a row on the date loses that row. One
  // transaction, begun only when a row is to go.
  static mdb::Result<int> removeEmployees(data::Store& school, const Roster& roster,
                                          const std::vector<RosterPositions>& ticked, const DateBoxes& dates);

  // The excuse and remarks of the first of `who` with a row on the date; `school` is null when it
  // could not be opened.
  static DetailsView detailsOf(data::Store* school, const Roster& roster, const RosterPositions& who,
                               const DateBoxes& dates);

  // The same for rows known only by their names (every namesake, in roster order).
  static mdb::Result<int> add(data::Store& school, const Roster& roster, const std::vector<std::string>& ticked,
                              const DateBoxes& dates, const EntryInput& input, const std::string& academicYear) {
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
