// The writing commands of mdbtool. One command is one transaction: it lands whole or, on any
// error, not at all.
//   create FILE --format jet3|jet4 [--codepage N]
//   create-table FILE SCHEMA.json
//   insert FILE TABLE            (JSON lines on stdin, one row each, as `export --format jsonl` prints)
//   update FILE TABLE --where COL=VALUE ... --set COL=VALUE ...
//   delete FILE TABLE --where COL=VALUE ...
// Exit status as for the other commands: 0 done, 1 a problem, 2 bad usage.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace mdb::write {
struct RecoveryOutcome;
}

namespace mdbtool {

// Says on `err` what opening a file did about an interrupted write left behind, if anything.
void reportRecovery(const mdb::write::RecoveryOutcome& outcome, std::ostream& err);

// True when args[0] names a writing command.
bool isWriteCommand(const std::string& command);
int runWriteCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

extern const char kWriteUsageText[];

}  // namespace mdbtool
