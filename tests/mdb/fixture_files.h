// The Access-made sample files the engine tests read in place (never copied into the project).
#pragma once

#include <string>
#include <vector>

namespace mdbtest {

// The fixture folder, or empty when it is absent (a user's own clone without ../shared).
std::string fixtureRoot();
// Every .mdb under V1997, V2000 and empty, sorted.
std::vector<std::string> fixtureFiles();
std::string fixture(const std::string& relative);
// The whole file as bytes, for in-memory images a test may damage.
std::vector<uint8_t> readBytes(const std::string& path);

}  // namespace mdbtest

#define SKIP_WITHOUT_FIXTURES()                                                                                       \
  do {                                                                                                                \
    if (::mdbtest::fixtureRoot().empty()) GTEST_SKIP() << "Access-made sample files not found at " REGISTER_FIXTURES; \
  } while (0)
