#include "mdb/write/write_lock.h"

#include <atomic>
#include <thread>

namespace mdb::write {

namespace {

std::atomic<int64_t> busyTimeoutMs{2000};

// What ends a folder's name in a path: Windows takes either slash, POSIX only the forward one
// (a backslash is an ordinary character of a Linux file name).
#ifdef _WIN32
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif

template <typename Lock>
Result<std::unique_ptr<Lock>> waitFor(const std::string& mdbPath) {
  const auto deadline = std::chrono::steady_clock::now() + WriteLock::busyTimeout();
  for (;;) {
    auto lock = Lock::tryAcquire(mdbPath);
    if (lock || lock.status().kind() != ErrorKind::Busy || std::chrono::steady_clock::now() >= deadline) return lock;
    std::this_thread::sleep_for(WriteLock::kBusyPause);
  }
}

}  // namespace

std::string WriteLock::lockFilePath(const std::string& mdbPath) {
  std::string base = mdbPath;
  size_t slash = base.find_last_of(kSeparators);
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
  return base + ".ldb";
}

std::chrono::milliseconds WriteLock::busyTimeout() { return std::chrono::milliseconds(busyTimeoutMs.load()); }

void WriteLock::setBusyTimeout(std::chrono::milliseconds timeout) { busyTimeoutMs.store(timeout.count()); }

Result<std::unique_ptr<WriteLock>> WriteLock::acquire(const std::string& mdbPath) { return waitFor<WriteLock>(mdbPath); }

Result<std::unique_ptr<ReadLock>> ReadLock::acquire(const std::string& mdbPath) { return waitFor<ReadLock>(mdbPath); }

}  // namespace mdb::write
