/*
 * Builds the log path from the environment, treating a variable set to an empty string like an
 * unset one; on "" logProgramEvent writes nothing.
 */
#include <cstdlib>
#include <filesystem>

#include "data/program_log.h"
#include "mdb/file_system.h"

namespace data {

std::string programLogPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::filesystem::path folder;
  if (state && *state) {
    folder = mdb::pathFromUtf8(state);
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return "";
    folder = mdb::pathFromUtf8(home) / ".local" / "state";
  }
  return mdb::utf8FromPath(folder / "register" / "register.log");
}

}  // namespace data
