#include "report_files.h"

#include <fstream>
#include <sstream>

#include "mdb/file_system.h"

namespace reports_test {

std::string accessHeader(const char* format, size_t size) {
  // The length is given because the literal starts with a NUL, at which a plain C string would
  // end.
  std::string bytes("\x00\x01\x00\x00", 4);
  bytes += format;
  bytes.resize(size, '\0');
  return bytes;
}

std::map<std::string, std::string> folderBytes(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files[mdb::utf8FromPath(entry.path().filename())] = bytes.str();
  }
  return files;
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream closes as the statement ends, so a snapshot taken next sees the bytes.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> changedFiles(const std::map<std::string, std::string>& before,
                                      const std::filesystem::path& folder) {
  std::map<std::string, std::string> after = folderBytes(folder);
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : after)
    if (auto was = before.find(name); was == before.end() || was->second != bytes) changed.push_back(name);
  // The loop above meets only names present now, so removed files need this second pass.
  for (const auto& [name, bytes] : before)
    if (!after.contains(name)) changed.push_back(name);
  return changed;
}

}  // namespace reports_test
