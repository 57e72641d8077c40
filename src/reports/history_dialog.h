// The entry point through which a register's details button opens an employee's history.
#pragma once

#include <string>
#include <vector>

#include "data/register_kind.h"
#include "data/store.h"

class QWidget;

namespace reports {

// Shows the lateness history (Form4) or the absence history (Form6) over `opener`, modal to the
// whole application and centred on the opener, and returns when the operator closes it.
//
// `rosterNames` and `rosterNumbers` are the opener's roster lists (full names and employee numbers,
// parallel, in the employee table's order); the window lists the names and maps a clicked name back
// to its number through them. The rows come from the school database at `schoolPath`, opened
// through `stores` when the window loads.
void showHistory(QWidget* opener, data::RegisterKind kind, const std::vector<std::string>& rosterNames,
                 const std::vector<std::string>& rosterNumbers, data::StoreOpener& stores,
                 const std::string& schoolPath);

}  // namespace reports
