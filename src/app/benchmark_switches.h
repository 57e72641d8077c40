// Two switches for measuring the whole program, read from the environment once at start-up;
// without them the program runs exactly as it always does.
//
//   REGISTER_EXIT_AFTER_FIRST_PAINT=1  the main menu's first paint prints "first-paint-ms N" (N =
//       milliseconds since the process started, loading of the libraries included) and ends
//       the program: the start-up figure of bench/compare.
//   REGISTER_SCRIPTED_RUN=1  the program opens the lateness register (its load refreshes the
//       roster), refreshes it once more, opens the history of the roster's first employee through
//       the register's history button, closes it and ends: a run whose peak memory bench/compare
//       reads from /usr/bin/time.
#pragma once

namespace app {

class MainMenu;

// Call after the menu is shown and before the event loop starts.
void applyBenchmarkSwitches(MainMenu& menu);

}  // namespace app
