// Keeps other programs out while we write, and stays out of their way when they are in.
// Access, when it opens a database shared, creates `<name>.ldb` beside it and holds byte-range
// locks in it for as long as it has the file open; on a Samba share those locks are visible as
// POSIX locks. A lock file that nobody holds is left over from a crash and does not block. A
// Windows program may spell the lock file in any letter case, and Windows does not care, so
// every spelling beside the database counts.
// Among our own processes (and other tools) a lock on the .mdb itself decides. That lock is held
// only for one transaction (a click), so a writer that finds it taken waits a little for it
// instead of refusing at once; Access's lock file is held for as long as Access has the file
// open, so waiting for it would only freeze the window.
// Readers take a shared lock (ReadLock) that the writer's exclusive one excludes, so a read never
// sees the file half-way through a commit.
// One implementation per platform (posix/write_lock.cpp, windows/write_lock.cpp):
// - Linux keeps fcntl byte-range locks and flock() locks apart: a tool that takes one never sees
//   the other. Our locks are fcntl ones (the writer's covers the whole file); before taking one,
//   a flock() lock in its way is looked for too, on the .mdb and on its lock file.
// - Windows locks are mandatory: a locked range cannot be read or written through another
//   handle, ours included. There the writer and the readers lock only ReadLock::kReaderByte, past
//   the end of any Jet file, and the lock file is tried with an exclusive lock over all of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "mdb/status.h"

namespace mdb::write {

class WriteLock {
 public:
  // Refuses when another program has the file open as described above: ErrorKind::InUse for a
  // held lock file, ErrorKind::Busy when another writer still holds the file after busyTimeout(),
  // ErrorKind::RefusedUnsafe when the database or a lock file is not a regular file.
  static Result<std::unique_ptr<WriteLock>> acquire(const std::string& mdbPath);
  // The same without waiting: Busy at once when another writer holds the file.
  static Result<std::unique_ptr<WriteLock>> tryAcquire(const std::string& mdbPath);
  ~WriteLock();
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

  // The lock file that belongs to a database path (same folder, same base name, `.ldb`).
  static std::string lockFilePath(const std::string& mdbPath);

  // How long a writer (or the recovery of a journal) waits for another writer's transaction to
  // end before refusing with ErrorKind::Busy; 2 s unless set. Process-wide; tests shorten it.
  static std::chrono::milliseconds busyTimeout();
  static void setBusyTimeout(std::chrono::milliseconds timeout);
  // The pause between two tries while waiting.
  static constexpr std::chrono::milliseconds kBusyPause{10};

 private:
  explicit WriteLock(intptr_t handle) : handle_(handle) {}
  // What holds the lock: a file descriptor on POSIX systems, a HANDLE on Windows.
  intptr_t handle_ = -1;
};

// A reader's hold on a database file: shared with other readers, excluded by a writer's
// WriteLock (and by any other program's exclusive lock on the file, fcntl or flock).
class ReadLock {
 public:
  // Waits up to WriteLock::busyTimeout() for a writer's transaction to end, then refuses with
  // ErrorKind::Busy. RefusedUnsafe when the database is not a regular file; NotFound when absent.
  static Result<std::unique_ptr<ReadLock>> acquire(const std::string& mdbPath);
  static Result<std::unique_ptr<ReadLock>> tryAcquire(const std::string& mdbPath);
  ~ReadLock();
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;

  // The one byte readers lock. Far past any offset a Jet program locks in the .mdb (its locks lie
  // below 2^32), so a program that holds only Jet's own record locks does not stop our readers;
  // the writer's lock covers the whole file and so this byte too.
  static constexpr int64_t kReaderByte = int64_t{1} << 62;

 private:
  explicit ReadLock(intptr_t handle) : handle_(handle) {}
  intptr_t handle_ = -1;
};

}  // namespace mdb::write
