// make-demo FOLDER: writes a demo drive (REP3.mdb and three schools) into FOLDER, the folder that
// stands for C:\ziro95. Exit 0 on success, 1 on failure, 2 on bad usage.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "command_arguments.h"
#include "demo_drive.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = tools::commandArguments(argc, argv);
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: make-demo FOLDER\n");
    return 2;
  }
  // The history ends on the day the registers will show as today.
  mdb::Status written = demo::writeDemoDriveForToday(args[0], data::systemClock());
  if (!written.isOk()) {
    std::fprintf(stderr, "make-demo: %s\n", written.message().c_str());
    return 1;
  }
  std::printf("demo drive written to %s\n", args[0].c_str());
  return 0;
}
