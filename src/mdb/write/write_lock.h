// Keeps other programs out while we write, and stays out of their way when they are in.
// Access, when it opens a database shared, creates `<name>.ldb` beside it and holds byte-range
// locks in it for as long as it has the file open; on a Samba share those locks are visible as
// POSIX locks. A lock file that nobody holds is left over from a crash and does not block.
// Among our own processes (and other Linux tools) an exclusive lock on the .mdb itself decides.
#pragma once

#include <memory>
#include <string>

#include "mdb/status.h"

namespace mdb::write {

class WriteLock {
 public:
  // Refuses (ErrorCode::Refused) when another program has the file open as described above.
  static Result<std::unique_ptr<WriteLock>> acquire(const std::string& mdbPath);
  ~WriteLock();
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

  // The lock file that belongs to a database path (same folder, same base name, `.ldb`).
  static std::string lockFilePath(const std::string& mdbPath);

 private:
  explicit WriteLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace mdb::write
