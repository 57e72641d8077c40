/*
 * Subtracts the process's creation time from the current system time, both FILETIME counts.
 */
#include "app/process_age.h"

#include <windows.h>

namespace app {

double msSinceProcessStart() {
  FILETIME created{}, exited{}, kernel{}, user{}, now{};
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  ::GetSystemTimeAsFileTime(&now);
  auto ticks = [](const FILETIME& t) {  // 100 ns each
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  // 10,000 ticks make one millisecond, so 2,500,000 ticks give 250.
  return (ticks(now) - ticks(created)) / 10000.0;
}

}  // namespace app
