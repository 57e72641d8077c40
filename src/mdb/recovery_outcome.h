// What opening a database did about an interrupted write left behind (journal_recovery.h tells
// how it judges one). Apart from journal_recovery.h so that the writer's internals can hand it on
// without the recovery itself.
#pragma once

#include <string>

namespace mdb::write {

struct RecoveryOutcome {
  enum class Action {
    None,                // no journal
    RolledBack,          // an interrupted commit was undone
    DiscardedUnfinished  // a journal cut short before the file was touched was removed
  };
  Action action = Action::None;
  std::string journalPath;
  bool rolledBack() const { return action == Action::RolledBack; }
};

}  // namespace mdb::write
