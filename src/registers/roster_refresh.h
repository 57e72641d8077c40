// The day roster: every employee of the school, split into present and recorded for the date in
// the boxes, with the counters and the recorded share.
//
// The host asked the register's table once per employee. On a large school that is too slow for
// a refresh on every keystroke, so the table is read once for the date and each employee's number
// is matched against the rows found, with the same comparison the per-employee query makes (as
// text when the table's number field is a text field, else as numbers).
#pragma once

#include "data/register_kind.h"
#include "data/store.h"
#include "registers/register_types.h"

namespace registers {

struct RosterRefreshResult {
  Roster roster;
  RosterView view;
};

class RosterRefresh {
 public:
  static mdb::Result<RosterRefreshResult> run(data::Store& school, data::RegisterKind kind, const DateBoxes& dates);

  // The present/recorded split and the counters, from the roster and which positions are recorded.
  static RosterView viewOf(const Roster& roster, const std::vector<bool>& recorded);
};

}  // namespace registers
