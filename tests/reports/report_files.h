// What the tests of saving reports need around the files: a disk that fills up part-way, the bytes
// of an Access database's first page, and every file of a folder with its bytes, to show that a
// refused or failed save changed nothing and left no temporary file behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace reports_test {

// While one of these lives no file of this process can grow past `bytes` (RLIMIT_FSIZE, which
// holds root too), and a write past it fails with "File too large" instead of ending the
// process: a disk that fills up in the middle of a save, without a full disk.
class FileSizeLimit {
 public:
  // Whether the system has such a limit at all; Windows has none.
  static bool available();

  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool active() const { return active_; }

 private:
  std::uint64_t oldSoft_ = 0;
  std::uint64_t oldHard_ = 0;
  void (*oldSignal_)(int) = nullptr;
  bool active_ = false;
};

// The rest of what the system offers these tests, from report_files_posix.cpp or
// report_files_windows.cpp. Windows offers none of it.

// A device that takes no byte, every write failing with "No space left on device" (/dev/full).
std::optional<std::string> fullDevice();

// A device that stands where a file could, and is none (/dev/null).
std::optional<std::string> nullDevice();

// Whether the tests can make symbolic links (the standard library of the Windows build cannot).
bool symbolicLinks();

// The system's words for a failure, as Qt passes them on, given as POSIX's strerror says them.
// Nothing on Windows, whose words are in the machine's own language: there a test checks only
// that some are given.
std::optional<std::string> systemWords(const std::string& posixWords);

// Points drive C (data::driveCFolder) at `folder`/drive_c, by Wine's prefix. False on Windows,
// where drive C is the machine's own and no test puts a school there.
bool pointDriveCAt(const std::string& folder);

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
