// Recording, removing and showing absence rows (table em_gheyab).
//
// An added row's serial follows the serial of the employee's last row in the store's order, and a
// removal leaves a gap: absence rows are never renumbered.
#pragma once

#include <string>
#include <vector>

#include "data/store.h"
#include "registers/register_types.h"

namespace registers {

class AbsenceEntries {
 public:
  // One row per ticked name, for the first roster entry of that name, in one transaction; a last
  // serial that is null, not a number or outside 16 bits, or a new serial past 32767, rolls the
  // whole click back. Returns the number of rows written.
  static mdb::Result<int> add(data::Store& school, const Roster& roster,
                              const std::vector<std::string>& ticked, const DateBoxes& dates,
                              const EntryInput& input, const std::string& academicYear);

  // Per ticked name: the first roster entry of that name with a row on the date loses that row.
  static mdb::Result<int> remove(data::Store& school, const Roster& roster,
                                 const std::vector<std::string>& ticked, const DateBoxes& dates);

  // The excuse and remarks of `name`'s row on the date; `school` is null when it could not be opened.
  static DetailsView details(data::Store* school, const Roster& roster, const std::string& name,
                             const DateBoxes& dates);
};

}  // namespace registers
