// WriteLock and ReadLock on POSIX systems: fcntl locks of the open-file-description kind, with
// flock() locks looked for.
#include "mdb/write/write_lock.h"
#include "mdb/names.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace mdb::write {

namespace {

Status refused(ErrorKind kind, const std::string& path, const std::string& why) {
  return Status::error(ErrorCode::Refused, kind, path + ": " + why);
}

// Every entry beside the database whose name is its lock file's name in some letter case. The
// exact spelling comes first; a folder that cannot be listed still has that one looked at.
std::vector<std::string> lockFilesBeside(const std::string& mdbPath) {
  const std::string expected = WriteLock::lockFilePath(mdbPath);
  std::vector<std::string> found{expected};
  const std::filesystem::path asPath(expected);
  const std::string name = asPath.filename().string();
  std::filesystem::path folder = asPath.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (entry != name && sameName(entry, name)) found.push_back((asPath.parent_path() / entry).string());
  }
  return found;
}

// Opens without blocking and only a regular file: a FIFO put in a file's place would otherwise
// hold the open until someone writes to it.
Result<int> openRegular(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  // A folder cannot be opened for writing at all; it is no more a database than a FIFO is.
  if (fd < 0 && errno == EISDIR)
    return Status::error(ErrorCode::Refused, ErrorKind::RefusedUnsafe, "not a regular file");
  if (fd < 0) return Status::error(errno == ENOENT ? ErrorCode::NotFound : ErrorCode::Io, std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::error(ErrorCode::Refused, ErrorKind::RefusedUnsafe, "not a regular file");
  }
  return fd;
}

// Whether another program holds a flock() lock on the file that a lock of this strength (shared
// or exclusive) would conflict with: try for one and let it go at once.
Result<bool> flockedByOther(int fd, bool exclusive) {
  if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
    ::flock(fd, LOCK_UN);
    return false;
  }
  if (errno == EWOULDBLOCK) return true;
  // Where flock() is emulated by fcntl locks, an exclusive one needs a descriptor open for
  // writing; the fcntl look that comes with it sees such a lock anyway.
  if (errno == EBADF) return false;
  return Status::error(ErrorCode::Io, std::strerror(errno));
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
  if (fl.l_type != F_UNLCK) return true;
  return flockedByOther(fd, true);
}

// Takes an fcntl lock of the open-file-description kind (it conflicts with locks of this
// process's other descriptions too) after making sure nobody holds a flock() lock in the way.
// The flock() lock is only looked for, not kept: where flock() is emulated with fcntl locks (NFS)
// holding both would make the two conflict with each other. False when another holder is in the
// way; the caller closes the descriptor, which drops the lock.
Result<bool> lockFile(int fd, short type, int64_t start, int64_t length) {
  auto flocked = flockedByOther(fd, type == F_WRLCK);
  if (!flocked) return flocked.status();
  if (*flocked) return false;
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    if (errno == EAGAIN || errno == EACCES) return false;
    return Status::error(ErrorCode::Io, std::strerror(errno));
  }
  return true;
}

Status busy(const std::string& path) {
  return refused(ErrorKind::Busy, path, "another program is saving to it right now (it holds the file's lock)");
}

// The database opened (a regular file only) and locked; the descriptor holds the lock until closed.
Result<int> openLocked(const std::string& mdbPath, int flags, short type, int64_t start, int64_t length,
                       const std::string& purpose) {
  auto opened = openRegular(mdbPath, flags);
  if (!opened) {
    const Status& why = opened.status();
    if (why.kind() == ErrorKind::RefusedUnsafe) return refused(ErrorKind::RefusedUnsafe, mdbPath, why.message());
    const bool missing = why.code() == ErrorCode::NotFound;
    return Status::error(why.code(), missing ? ErrorKind::FileMissing : ErrorKind::Other,
                         mdbPath + ": cannot open " + purpose + ": " + why.message());
  }
  auto locked = lockFile(*opened, type, start, length);
  if (locked && *locked) return *opened;
  ::close(*opened);
  if (!locked) return Status::error(ErrorCode::Io, mdbPath + ": cannot lock " + purpose + ": " + locked.status().message());
  return busy(mdbPath);
}

}  // namespace

Result<std::unique_ptr<WriteLock>> WriteLock::tryAcquire(const std::string& mdbPath) {
  for (const std::string& candidate : lockFilesBeside(mdbPath)) {
    struct stat st {};
    if (::stat(candidate.c_str(), &st) != 0) continue;
    auto lfd = openRegular(candidate, O_RDONLY);
    if (!lfd) {
      if (lfd.status().kind() == ErrorKind::RefusedUnsafe)
        return refused(ErrorKind::RefusedUnsafe, mdbPath, "its lock file " + candidate + " is not a regular file");
      return refused(ErrorKind::InUse, mdbPath,
                     "another program may have it open: its lock file " + candidate +
                         " exists and cannot be inspected (" + lfd.status().message() + ")");
    }
    auto held = someoneHoldsLock(*lfd);
    ::close(*lfd);
    if (!held)
      return refused(ErrorKind::InUse, mdbPath,
                     "cannot inspect the lock file " + candidate + ": " + held.status().message());
    if (*held)
      return refused(ErrorKind::InUse, mdbPath,
                     "another program has it open (its lock file " + candidate + " is in use)");
  }

  auto fd = openLocked(mdbPath, O_RDWR, F_WRLCK, 0, 0, "for writing");  // length 0: to the end of all offsets
  if (!fd) return fd.status();
  return std::unique_ptr<WriteLock>(new WriteLock(*fd));
}

WriteLock::~WriteLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));  // closing the description releases its lock
}

Result<std::unique_ptr<ReadLock>> ReadLock::tryAcquire(const std::string& mdbPath) {
  auto fd = openLocked(mdbPath, O_RDONLY, F_RDLCK, kReaderByte, 1, "for reading");
  if (!fd) return fd.status();
  return std::unique_ptr<ReadLock>(new ReadLock(*fd));
}

ReadLock::~ReadLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace mdb::write
