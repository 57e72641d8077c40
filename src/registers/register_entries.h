// What the lateness and absence registers do alike with their rows: which employee a ticked row
// adds for, the fields every added row carries, which row a removal click takes from whom, and
// where the details of a recorded employee come from. What differs stays with each register: how
// a new row's serial is found, whether removal renumbers, and lateness's duration.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/register_kind.h"
#include "data/store.h"
#include "registers/register_types.h"
#include "registers/ticked_employee_rows.h"

namespace registers {

class RegisterEntries {
 public:
  explicit RegisterEntries(data::RegisterKind kind) : traits_(data::traitsOf(kind)) {}

  const data::RegisterTraits& traits() const { return traits_; }

  // The number of the first employee each ticked row stands for, in click order (a repeat stays
  // a repeat: the host added for him twice); a row that stands for nobody adds nothing.
  static std::vector<std::string> firstEmployees(const Roster& roster, const std::vector<RosterPositions>& ticked);

  // Refuses, before anything is written or locked, a reason or remark the school's file cannot
  // hold; a failure to find out names the file as a click's error does.
  mdb::Status refuseUnstorableText(data::Store& school, const std::string& text) const;

  // The fields of a row added for `number` with `serial`: number, serial, the date fields whose
  // boxes hold text, the choice, the academic year and the text. A register's own fields follow.
  std::vector<data::Field> addedRow(const std::string& number, int serial, const DateBoxes& dates,
                                    const EntryInput& input, const std::string& academicYear) const;

  // The steps of a removal click that belong to one register.
  struct Removal {
    // Reads, inside the transaction and before any change, the ticked employees' rows on the
    // date (with anything the register needs later), in the store's order.
    std::function<mdb::Result<data::RowSet>(const TickedEmployeeRows& ticks)> dayRows;
    // Runs after `employee` (a position in ticks.numbers()) lost a row; `gone` holds every row
    // removed so far. Empty when the register does nothing more.
    std::function<mdb::Status(size_t employee, const std::set<data::RowId>& gone)> afterRemoval;
  };

  // Per ticked row, the first employee it stands for with a row on the date loses the first such
  // row, in one transaction. A removal moves no other row, so the rows the host re-read after each
  // change are the ones read at the start less those removed so far. A click that would remove
  // nothing writes nothing and takes no lock, so it works while another program holds the file.
  // Returns the number of rows removed.
  mdb::Result<int> removeFirstDayRows(data::Store& school, const Roster& roster,
                                      const std::vector<RosterPositions>& ticked, const DateBoxes& dates,
                                      const Removal& steps) const;

  // The rows on the date of the first of `who` that has any, with view.choice and view.text set
  // from the first of them; nullopt when none has (or `school` is null). A read that fails is
  // skipped and the first such failure kept in view.skipped.
  std::optional<data::RowSet> firstDayRows(data::Store* school, const Roster& roster, const RosterPositions& who,
                                           const DateBoxes& dates, DetailsView& view) const;

 private:
  const data::RegisterTraits& traits_;
};

}  // namespace registers
