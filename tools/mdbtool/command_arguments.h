// A command's arguments as UTF-8, as every path in the program is. On Windows argv holds them in
// the ANSI code page, which cannot spell an Arabic folder name; there they are read from the
// system's own command line, wide. One file per platform.
#pragma once

#include <string>
#include <vector>

namespace tools {

// The arguments after the program's name. On Windows, when the system's command line has another
// count than argc (an option taken out of argv by Qt), argv is used as it is.
std::vector<std::string> commandArguments(int argc, char** argv);

}  // namespace tools
