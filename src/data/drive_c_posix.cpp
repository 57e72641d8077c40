#include <cstdlib>
#include <string>

#include "data/school_files.h"

namespace data {

// Where Wine keeps drive C, which is where the school system's files sit on a Linux machine
// that runs it.
std::string driveCFolder() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix != nullptr && *prefix != '\0') return std::string(prefix) + "/drive_c";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.wine/drive_c";
}

}  // namespace data
