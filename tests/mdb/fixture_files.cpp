/*
 * Finds the sample files under the folder fixed at build time by REGISTER_FIXTURES and loads them
 * as bytes, giving empty results when the folder is absent.
 */
#include "fixture_files.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace mdbtest {

std::string fixtureRoot() {
  std::error_code ec;
  return std::filesystem::is_directory(REGISTER_FIXTURES, ec) ? std::string(REGISTER_FIXTURES) : std::string();
}

std::vector<std::string> fixtureFiles() {
  std::vector<std::string> files;
  std::string root = fixtureRoot();
  if (root.empty()) return files;
  for (const char* dir : {"V1997", "V2000", "empty"}) {
    std::error_code ec;
    // With an error code passed in, a missing subfolder yields no entries and throws nothing.
    for (const auto& e : std::filesystem::directory_iterator(root + "/" + dir, ec))
      if (e.path().extension() == ".mdb") files.push_back(e.path().string());
  }
  // Directory order is unspecified, so sorting keeps runs comparable.
  std::sort(files.begin(), files.end());
  return files;
}

std::string fixture(const std::string& relative) { return fixtureRoot() + "/" + relative; }

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace mdbtest
