// mdbtool: a command-line look into Access .mdb files through the register's own engine.
#include <exception>
#include <iostream>

#include "command_arguments.h"
#include "commands.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args = tools::commandArguments(argc, argv);
  // Every command reports its own problems; this is the last guard, so that nothing a user can
  // type ends in an abort. A transaction not committed lands nothing.
  try {
    return mdbtool::run(args, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::string what = e.what();
    if (what.size() > 80) what = what.substr(0, 80) + "...";
    std::cerr << "mdbtool: cannot go on: " << what << "; nothing written\n";
    return 1;
  }
}
