// What write_child and the tests that start it agree on.
#pragma once

namespace register_test {

// The exit status of a write_child that ended itself at its chosen change.
inline constexpr unsigned kKilledExit = 3;

}  // namespace register_test
