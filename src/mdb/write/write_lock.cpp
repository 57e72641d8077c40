#include "mdb/write/write_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mdb::write {

namespace {

Status refused(const std::string& path, const std::string& why) {
  return Status::error(ErrorCode::Refused, path + ": " + why);
}

// Whether any process other than this open file description holds a lock anywhere in the file.
// Open-file-description locks conflict with classic POSIX locks too, so this sees locks that
// Samba mirrors for Windows clients as well as those of other Linux programs.
Result<bool> someoneHoldsLock(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // to the end of all possible offsets: Jet's user locks lie far past the end
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return Status::error(ErrorCode::Io, std::strerror(errno));
  return fl.l_type != F_UNLCK;
}

}  // namespace

std::string WriteLock::lockFilePath(const std::string& mdbPath) {
  std::string base = mdbPath;
  size_t slash = base.find_last_of('/');
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
  return base + ".ldb";
}

Result<std::unique_ptr<WriteLock>> WriteLock::acquire(const std::string& mdbPath) {
  // The lock file may be spelt in either case by a Windows program.
  std::string ldb = lockFilePath(mdbPath);
  std::string ldbUpper = ldb.substr(0, ldb.size() - 3) + "LDB";
  for (const std::string& candidate : {ldb, ldbUpper}) {
    struct stat st {};
    if (::stat(candidate.c_str(), &st) != 0) continue;
    int lfd = ::open(candidate.c_str(), O_RDONLY | O_CLOEXEC);
    if (lfd < 0)
      return refused(mdbPath, "another program may have it open: its lock file " + candidate +
                                  " exists and cannot be inspected (" + std::strerror(errno) + ")");
    auto held = someoneHoldsLock(lfd);
    ::close(lfd);
    if (!held)
      return refused(mdbPath, "cannot inspect the lock file " + candidate + ": " + held.status().message());
    if (*held) return refused(mdbPath, "another program has it open (its lock file " + candidate + " is in use)");
  }

  int fd = ::open(mdbPath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    ErrorCode code = errno == ENOENT ? ErrorCode::NotFound : ErrorCode::Io;
    return Status::error(code, mdbPath + ": cannot open for writing: " + std::strerror(errno));
  }
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    int err = errno;
    ::close(fd);
    if (err == EAGAIN || err == EACCES) return refused(mdbPath, "another program holds a lock on it");
    return Status::error(ErrorCode::Io, mdbPath + ": cannot lock: " + std::strerror(err));
  }
  return std::unique_ptr<WriteLock>(new WriteLock(fd));
}

WriteLock::~WriteLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the description releases its lock
}

}  // namespace mdb::write
