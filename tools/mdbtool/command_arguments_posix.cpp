#include "command_arguments.h"

namespace tools {

// The bytes as given: a Linux file name is whatever bytes the shell passed.
std::vector<std::string> commandArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace tools
