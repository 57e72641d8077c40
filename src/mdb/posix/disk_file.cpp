// DiskFileBackend and DiskFileSystem on POSIX systems: file descriptors, pread/pwrite, fsync.
#include "mdb/file_backend.h"
#include "mdb/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace mdb {

namespace {

// What an operating-system failure means to the operator: no room, no right to write, no file.
ErrorKind kindOf(int err) {
  // ENOTDIR, a path that runs through something other than a folder, counts as a missing file, and
  // EDQUOT, a spent quota, as a full disk.
  switch (err) {
    case ENOSPC:
    case EDQUOT: return ErrorKind::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM: return ErrorKind::ReadOnly;
    case ENOENT:
    case ENOTDIR: return ErrorKind::FileMissing;
    default: return ErrorKind::Other;
  }
}
Status ioError(const std::string& path, const char* what) {
  // errno is copied first, because building the message can call library code that changes it.
  const int err = errno;
  return Status::error(ErrorCode::Io, kindOf(err), path + ": " + what + ": " + std::strerror(err));
}

// "db/a.mdb" gives "db", "a.mdb" gives "." and "/a.mdb" gives "/", where cutting at slash 0 would
// leave an empty name.
std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
// realpath also fails when the last part of the path does not exist, so nullopt covers a file not
// made yet; resolve() then goes through its folder.
std::optional<std::string> realPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}
}  // namespace

Result<std::unique_ptr<DiskFileBackend>> DiskFileBackend::open(const std::string& path, Mode mode) {
  // O_NONBLOCK so that a FIFO or a device put in the file's place answers at once instead of
  // waiting for a writer that never comes; it is cleared again once the file proves regular.
  int flags = (mode == Mode::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    const int err = errno;
    ErrorCode code = err == ENOENT ? ErrorCode::NotFound : ErrorCode::Io;
    return Status::error(code, kindOf(err), path + ": cannot open: " + std::strerror(err));
  }
  struct stat st {};
  // The check is made on the open descriptor, not on the path, so it holds for the very file that
  // will be read even if the name is moved meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::error(ErrorCode::Refused, ErrorKind::RefusedUnsafe, path + ": not a regular file");
  }
  // F_SETFL sets only the status flags, and O_NONBLOCK is the only one this open asked for.
  if (::fcntl(fd, F_SETFL, 0) != 0) {
    // Built before close, which may overwrite errno.
    Status failed = ioError(path, "cannot open");
    ::close(fd);
    return failed;
  }
  std::unique_ptr<DiskFileBackend> file(new DiskFileBackend(path, fd, mode));
  // Kept for the first size() call, which then needs no second fstat.
  file->sizeAtOpen_ = static_cast<uint64_t>(st.st_size);
  return file;
}

Result<std::unique_ptr<DiskFileBackend>> DiskFileBackend::create(const std::string& path) {
  // O_EXCL makes the call fail with EEXIST when the name is taken, even by a dangling link, so an
  // existing file is neither emptied nor reused.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int err = errno;
    ErrorCode code = err == EEXIST ? ErrorCode::Refused : ErrorCode::Io;
    return Status::error(code, kindOf(err), path + ": cannot create: " + std::strerror(err));
  }
  return std::unique_ptr<DiskFileBackend>(new DiskFileBackend(path, fd, Mode::ReadWrite));
}

DiskFileBackend::~DiskFileBackend() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

Result<uint64_t> DiskFileBackend::systemSize() {
  struct stat st {};
  if (::fstat(static_cast<int>(handle_), &st) != 0) return ioError(path_, "cannot stat");
  return static_cast<uint64_t>(st.st_size);
}

Status DiskFileBackend::read(uint64_t offset, std::span<uint8_t> out) {
  size_t done = 0;
  // pread may return less than asked, so the loop goes on from what has arrived: of 4096 bytes at
  // offset 8192, a first 1000 leave 3096 to read at offset 9192.
  while (done < out.size()) {
    ssize_t n = ::pread(static_cast<int>(handle_), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ioError(path_, "read failed");
    }
    // Zero means end of file, and looping on would never finish. The caller expected bytes here,
    // so the failure is marked Damaged.
    if (n == 0)
      return Status::error(ErrorCode::Io, ErrorKind::Damaged,
                           path_ + ": read past the end of the file at offset " + std::to_string(offset + done));
    done += static_cast<size_t>(n);
  }
  return Status::ok();
}

Status DiskFileBackend::systemWrite(uint64_t offset, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(static_cast<int>(handle_), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ioError(path_, "write failed");
    }
    done += static_cast<size_t>(n);
  }
  return Status::ok();
}

Status DiskFileBackend::systemResize(uint64_t newSize) {
  if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(newSize)) != 0) return ioError(path_, "cannot resize");
  return Status::ok();
}

Status DiskFileBackend::flush() {
  // A read-only file has nothing of ours to flush, so this succeeds.
  if (mode_ != Mode::ReadWrite) return Status::ok();
  if (::fsync(static_cast<int>(handle_)) != 0) return ioError(path_, "cannot flush");
  return Status::ok();
}

std::string DiskFileSystem::resolve(const std::string& path) {
  const std::string found = foundAsWindowsFinds(path);
  if (auto real = realPath(found)) return *real;
  // Not there (yet): the folder is resolved and the name kept, so a file about to be made and
  // its journal sit where every later opener looks for them.
  const size_t slash = found.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : found.substr(0, slash));
  const std::string name = slash == std::string::npos ? found : found.substr(slash + 1);
  // With "db" resolving to "/srv/db", a new "db/a.mdb" becomes "/srv/db/a.mdb"; a root folder adds
  // no second slash. An empty name, "." or ".." names a folder, not a file to be made, so such a
  // path comes back as found.
  if (auto real = realPath(folder); real && !name.empty() && name != "." && name != "..")
    return (*real == "/" ? "" : *real) + "/" + name;
  return found;
}

Result<bool> DiskFileSystem::exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow a link, so a link whose target is gone still counts as existing.
  if (::lstat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return Status::error(ErrorCode::Io, path + ": cannot inspect: " + std::strerror(errno));
}

Status DiskFileSystem::remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0)
    return Status::error(errno == ENOENT ? ErrorCode::NotFound : ErrorCode::Io,
                         path + ": cannot remove: " + std::strerror(errno));
  return Status::ok();
}

// Flushing a file does not by itself make its folder entry durable, so after a file is created or
// removed the folder needs its own fsync.
Status DiskFileSystem::syncFolderOf(const std::string& path) {
  const std::string folder = folderOf(path);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Status::error(ErrorCode::Io, folder + ": cannot open the folder: " + std::strerror(errno));
  int rc = ::fsync(fd);
  // Saved before close, which may change errno.
  int err = errno;
  ::close(fd);
  // Some network file systems cannot sync a folder at all; their server orders entries itself.
  if (rc != 0 && err != EINVAL && err != ENOTSUP)
    return Status::error(ErrorCode::Io, folder + ": cannot flush the folder: " + std::strerror(err));
  return Status::ok();
}

}  // namespace mdb
