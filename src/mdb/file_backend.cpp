#include "mdb/file_backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace mdb {

namespace {
// What an operating-system failure means to the operator: no room, no right to write, no file.
ErrorKind kindOf(int err) {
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
  const int err = errno;
  return Status::error(ErrorCode::Io, kindOf(err), path + ": " + what + ": " + std::strerror(err));
}
// Files past this size are not Jet files (Jet 4 stops at 2 GiB); refusing keeps offsets sane.
constexpr uint64_t kMaxFileSize = uint64_t{1} << 31;
}  // namespace

Result<std::unique_ptr<PosixFileBackend>> PosixFileBackend::open(const std::string& path, Mode mode) {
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
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::error(ErrorCode::Refused, ErrorKind::RefusedUnsafe, path + ": not a regular file");
  }
  // F_SETFL sets only the status flags, and O_NONBLOCK is the only one this open asked for.
  if (::fcntl(fd, F_SETFL, 0) != 0) {
    Status failed = ioError(path, "cannot open");
    ::close(fd);
    return failed;
  }
  std::unique_ptr<PosixFileBackend> file(new PosixFileBackend(path, fd, mode));
  file->sizeAtOpen_ = static_cast<uint64_t>(st.st_size);
  return file;
}

Result<std::unique_ptr<PosixFileBackend>> PosixFileBackend::create(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int err = errno;
    ErrorCode code = err == EEXIST ? ErrorCode::Refused : ErrorCode::Io;
    return Status::error(code, kindOf(err), path + ": cannot create: " + std::strerror(err));
  }
  return std::unique_ptr<PosixFileBackend>(new PosixFileBackend(path, fd, Mode::ReadWrite));
}

PosixFileBackend::~PosixFileBackend() {
  if (fd_ >= 0) ::close(fd_);
}

Result<uint64_t> PosixFileBackend::size() {
  if (sizeAtOpen_) {
    const uint64_t size = *sizeAtOpen_;
    sizeAtOpen_.reset();
    return size;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return ioError(path_, "cannot stat");
  return static_cast<uint64_t>(st.st_size);
}

Status PosixFileBackend::read(uint64_t offset, std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ioError(path_, "read failed");
    }
    if (n == 0)
      return Status::error(ErrorCode::Io, ErrorKind::Damaged,
                           path_ + ": read past the end of the file at offset " + std::to_string(offset + done));
    done += static_cast<size_t>(n);
  }
  return Status::ok();
}

Status PosixFileBackend::write(uint64_t offset, std::span<const uint8_t> bytes) {
  if (mode_ != Mode::ReadWrite)
    return Status::error(ErrorCode::Refused, ErrorKind::ReadOnly, path_ + ": opened read-only");
  if (offset + bytes.size() > kMaxFileSize)
    return Status::error(ErrorCode::Refused, path_ + ": write would pass the 2 GiB limit of the format");
  sizeAtOpen_.reset();  // a write can grow the file
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ioError(path_, "write failed");
    }
    done += static_cast<size_t>(n);
  }
  return Status::ok();
}

Status PosixFileBackend::resize(uint64_t newSize) {
  if (mode_ != Mode::ReadWrite)
    return Status::error(ErrorCode::Refused, ErrorKind::ReadOnly, path_ + ": opened read-only");
  if (newSize > kMaxFileSize)
    return Status::error(ErrorCode::Refused, path_ + ": size would pass the 2 GiB limit of the format");
  sizeAtOpen_.reset();
  if (::ftruncate(fd_, static_cast<off_t>(newSize)) != 0) return ioError(path_, "cannot resize");
  return Status::ok();
}

Status PosixFileBackend::flush() {
  if (mode_ != Mode::ReadWrite) return Status::ok();
  if (::fsync(fd_) != 0) return ioError(path_, "cannot flush");
  return Status::ok();
}

Status MemoryFileBackend::read(uint64_t offset, std::span<uint8_t> out) {
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset)
    return Status::error(ErrorCode::Io, ErrorKind::Damaged,
                         name_ + ": read past the end of the file at offset " + std::to_string(offset));
  // An empty read or write copies nothing: memcpy may not be handed an empty vector's null data.
  if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return Status::ok();
}

Status MemoryFileBackend::write(uint64_t offset, std::span<const uint8_t> bytes) {
  if (!writable_) return Status::error(ErrorCode::Refused, name_ + ": opened read-only");
  if (offset + bytes.size() > kMaxFileSize)
    return Status::error(ErrorCode::Refused, name_ + ": write would pass the 2 GiB limit of the format");
  if (offset + bytes.size() > bytes_.size()) bytes_.resize(offset + bytes.size());
  if (!bytes.empty()) std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
  return Status::ok();
}

Status MemoryFileBackend::resize(uint64_t newSize) {
  if (!writable_) return Status::error(ErrorCode::Refused, name_ + ": opened read-only");
  if (newSize > kMaxFileSize)
    return Status::error(ErrorCode::Refused, name_ + ": size would pass the 2 GiB limit of the format");
  bytes_.resize(newSize);
  return Status::ok();
}

}  // namespace mdb
