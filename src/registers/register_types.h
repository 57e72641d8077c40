// What a register window hands to its logic and gets back: plain texts and lists, no widgets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mdb/status.h"

namespace registers {

// The texts of the three date boxes Text1(0), Text1(1), Text1(2), as typed (may be empty).
struct DateBoxes {
  std::string day;
  std::string month;
  std::string year;
};

// The hidden roster List4 / List5: employee numbers and full names, parallel, in the employee
// table's stored order. The history windows read it through the register.
struct Roster {
  std::vector<std::string> numbers;
  std::vector<std::string> names;
};

// The employees one ticked or clicked row may stand for, as positions in the roster, first first.
// A row that carries its employee stands for that one alone; a row known only by its text stands
// for every employee of that name, in roster order, the first with a row on the date answering.
using RosterPositions = std::vector<size_t>;

// What the window shows after a roster refresh.
struct RosterView {
  std::vector<std::string> present;   // List2, in Arabic alphabetical order, shown unticked
  std::vector<std::string> recorded;  // List3, likewise
  // The roster position of the employee each row of present / recorded stands for. Namesakes are
  // two rows with equal texts and different employees; they keep their roster order.
  std::vector<size_t> presentEmployees;
  std::vector<size_t> recordedEmployees;
  std::string presentCount = "0";   // Label2(0)
  std::string recordedCount = "0";  // Label2(1)
  std::string ratio = "0  %";       // Label2(2)
};

// What the register knows after loading.
struct LoadOutcome {
  // REP3.mdb is missing: show data::kMissingRegistryMessage with the title data::kMissingRegistryTitle
  // (critical icon, one OK button, text right-aligned) and end the program. Nothing else is set.
  bool registryMissing = false;
  // No school in the registry: hide Combo1 and Label1(14); the register works on maAREF.mdb.
  bool singleSchool = false;
  std::vector<std::string> schoolNames;  // Combo1 entries, the registry's stored order
};

// The entry controls as they stand when the add button is pressed.
struct EntryInput {
  int choiceIndex = 0;     // Combo2's current position; -1 when it has no current entry
  std::string text;        // Text2: reason (lateness) or remarks (absence)
  std::string hoursBox;    // Text3(1), lateness only
  std::string minutesBox;  // Text3(0), lateness only
};

struct AddOutcome {
  RosterView view;  // after the closing roster refresh
  int rowsWritten = 0;
  // The rows landed but the roster could not be read again afterwards: the view is empty, and
  // the operator must be told the rows were saved, not that nothing changed.
  mdb::Status refreshFailed;
  // Lateness: the duration boxes' texts afterwards. An empty box becomes "00" once a row is
  // written; otherwise the boxes keep their texts.
  std::string hoursBox;
  std::string minutesBox;
};

struct RemoveOutcome {
  RosterView view;  // after the closing roster refresh
  int rowsRemoved = 0;
  mdb::Status refreshFailed;  // as in AddOutcome
};

// How the details display changes Combo2.
struct ChoiceChange {
  enum class Kind { Unchanged, Select };
  Kind kind = Kind::Unchanged;
  int index = -1;  // with Select: the position to make current, -1 = no current entry
  bool operator==(const ChoiceChange&) const = default;
};

// What a click in the recorded list puts into the detail controls. Every field that has a value
// is set by the window, in this order: minutes box, hours box, Text2, Combo2.
struct DetailsView {
  ChoiceChange choice;                    // Combo2
  std::string text;                       // Text2 (always set: emptied first)
  std::optional<std::string> minutesBox;  // Text3(0), lateness only (always set there)
  std::optional<std::string> hoursBox;    // Text3(1), lateness only (always set there)
  // The first step that failed and was skipped, for a log; the window shows no message for it.
  mdb::Status skipped;
};

}  // namespace registers
