#include "report_files.h"

#include <fstream>
#include <sstream>

namespace reports_test {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  if (getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
  oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{bytes, old_.rlim_max};
  active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  if (active_) setrlimit(RLIMIT_FSIZE, &old_);
  std::signal(SIGXFSZ, oldSignal_);
}

std::string accessHeader(const char* format, size_t size) {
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
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> changedFiles(const std::map<std::string, std::string>& before,
                                      const std::filesystem::path& folder) {
  std::map<std::string, std::string> after = folderBytes(folder);
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : after)
    if (auto was = before.find(name); was == before.end() || was->second != bytes) changed.push_back(name);
  for (const auto& [name, bytes] : before)
    if (!after.contains(name)) changed.push_back(name);
  return changed;
}

}  // namespace reports_test
