/*
 * Caps file growth for the life of a FileSizeLimit, which saves the process's limit and SIGXFSZ
 * handling and puts them back, and names the POSIX devices.
 */
#include <sys/resource.h>

#include <csignal>

#include "report_files.h"

namespace reports_test {

bool FileSizeLimit::available() { return true; }

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  rlimit old{};
  if (getrlimit(RLIMIT_FSIZE, &old) != 0) return;
  oldSoft_ = old.rlim_cur;
  oldHard_ = old.rlim_max;
  oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit drops; with the hard one kept, the destructor can raise it again without
  // privileges.
  rlimit limit{static_cast<rlim_t>(bytes), old.rlim_max};
  active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  if (active_) {
    rlimit old{static_cast<rlim_t>(oldSoft_), static_cast<rlim_t>(oldHard_)};
    // Lifted before SIGXFSZ gets its old handling back.
    setrlimit(RLIMIT_FSIZE, &old);
  }
  std::signal(SIGXFSZ, oldSignal_);
}

std::optional<std::string> fullDevice() { return "/dev/full"; }

std::optional<std::string> nullDevice() { return "/dev/null"; }

bool symbolicLinks() { return true; }

std::optional<std::string> systemWords(const std::string& posixWords) { return posixWords; }

bool pointDriveCAt(const std::string& folder) { return ::setenv("WINEPREFIX", folder.c_str(), 1) == 0; }

}  // namespace reports_test
