// How long this process has lived, for the start-up figure of the benchmarks: one file per
// platform (process_age_posix.cpp, process_age_windows.cpp).
#pragma once

namespace app {

// Milliseconds since the operating system started this process, so the loader's work on the
// libraries counts too; negative when the system does not say.
double msSinceProcessStart();

}  // namespace app
