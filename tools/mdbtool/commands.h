// The mdbtool commands. Each returns the process exit status: 0 done, 1 a problem found (an error
// opening or reading, or a failed check), 2 bad usage. Errors go to `err` as one line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace mdbtool {

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace mdbtool
