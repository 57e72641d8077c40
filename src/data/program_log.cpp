#include "data/program_log.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace data {

std::string programLogPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::filesystem::path folder;
  if (state && *state) {
    folder = state;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return "";
    folder = std::filesystem::path(home) / ".local" / "state";
  }
  return (folder / "register" / "register.log").string();
}

void logProgramEvent(const std::string& line) {
  const std::string path = programLogPath();
  if (path.empty()) return;
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::ofstream out(path, std::ios::app);
  if (out) out << stamp << ' ' << line << '\n';
}

}  // namespace data
