// What a register window needs from the program around it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/active_school.h"
#include "data/hijri_date.h"
#include "data/register_day.h"
#include "data/register_kind.h"
#include "data/store.h"

class QWidget;

namespace registers {

using HistoryOpener = std::function<void(
    QWidget* opener, data::RegisterKind kind, const std::vector<std::string>& rosterNames,
    const std::vector<std::string>& rosterNumbers, data::StoreOpener& stores, const std::string& schoolPath)>;

struct RegisterWindowContext {
  // Opens the school files: the engine-backed opener in the program, an in-memory one in tests.
  data::StoreOpener* stores = nullptr;
  // The process-wide active school and academic year that every window shares.
  data::ActiveSchool* activeSchool = nullptr;
  // The folder that stands for C:\ziro95.
  std::string folder;
  // Today's date comes from this clock; tests fix it.
  data::Clock clock = data::systemClock();
  // Ends the whole program at once, every window with it, without their close handling.
  std::function<void()> endProgram;
  // Shows the history window of the kind over the register, modally, and returns when it is
  // closed. Empty while the program has no history windows: the details button then does nothing.
  HistoryOpener showHistory;
  // Adds the printing and report actions to the register once it is made, with what it shows;
  // empty: none.
  std::function<void(QWidget* registerWindow, data::RegisterDaySource onScreen)> addReportActions;
};

}  // namespace registers
