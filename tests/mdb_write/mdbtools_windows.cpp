// mdbtools is a Linux program that a Windows test cannot start: the tests that ask it for a
// second opinion skip, as they do on a Linux machine without it.
#include "write_test_support.h"

namespace mdb::write::testing {

bool haveMdbTools() { return false; }

std::string run(const std::string&, int* status) {
  if (status) *status = -1;
  return "";
}

std::vector<std::vector<std::string>> mdbExport(const std::string&, const std::string&) { return {}; }

}  // namespace mdb::write::testing
