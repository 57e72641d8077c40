#include "data/program_log.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "mdb/file_system.h"

namespace data {

namespace {

// "YYYY-MM-DDTHH:MM:SSZ" for now, from the calendar in <chrono>: the C library's UTC breakdown
// is gmtime_r on one system and gmtime_s on the other.
std::string utcStamp() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return stamp;
}

}  // namespace

void logProgramEvent(const std::string& line) {
  const std::string path = programLogPath();
  if (path.empty()) return;
  const std::filesystem::path file = mdb::pathFromUtf8(path);
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  std::ofstream out(file, std::ios::app);
  if (out) out << utcStamp() << ' ' << line << '\n';
}

}  // namespace data
