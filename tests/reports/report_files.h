// What the tests of saving reports need around the files: a disk that fills up part-way, the bytes
// of an Access database's first page, and every file of a folder with its bytes, to show that a
// refused or failed save changed nothing and left no temporary file behind.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace reports_test {

// While one of these lives no file of this process can grow past `bytes` (RLIMIT_FSIZE, which
// holds root too), and a write past it fails with "File too large" instead of ending the
// process: a disk that fills up in the middle of a save, without a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool active() const { return active_; }

 private:
  rlimit old_{};
  void (*oldSignal_)(int) = SIG_DFL;
  bool active_ = false;
};

// The first bytes of a database file as Access writes them: the page signature, then "Standard
// Jet DB" (Jet 3 and Jet 4) or "Standard ACE DB", then zeros to `size` bytes.
std::string accessHeader(const char* format = "Standard Jet DB", size_t size = 2048);

// Each file under `folder` (not descending), by name, with its bytes (a symbolic link's target's).
std::map<std::string, std::string> folderBytes(const std::filesystem::path& folder);

// The names of the files under `folder` that are not as `before` holds them: changed, added or
// removed (a temporary file left behind is an added one).
std::vector<std::string> changedFiles(const std::map<std::string, std::string>& before,
                                      const std::filesystem::path& folder);

void writeBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace reports_test
