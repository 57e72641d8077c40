// mdbtool: a command-line look into Access .mdb files through the register's own engine.
#include <iostream>

#include "commands.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  return mdbtool::run(args, std::cout, std::cerr);
}
