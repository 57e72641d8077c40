#include "mdb/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace mdb {

namespace {
std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
}  // namespace

Result<std::unique_ptr<FileBackend>> PosixFileSystem::open(const std::string& path, bool writable) {
  auto file = PosixFileBackend::open(path,
                                     writable ? PosixFileBackend::Mode::ReadWrite : PosixFileBackend::Mode::ReadOnly);
  if (!file) return file.status();
  return std::unique_ptr<FileBackend>(std::move(*file));
}

Result<std::unique_ptr<FileBackend>> PosixFileSystem::create(const std::string& path) {
  auto file = PosixFileBackend::create(path);
  if (!file) return file.status();
  return std::unique_ptr<FileBackend>(std::move(*file));
}

Result<bool> PosixFileSystem::exists(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return Status::error(ErrorCode::Io, path + ": cannot inspect: " + std::strerror(errno));
}

Status PosixFileSystem::remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0)
    return Status::error(errno == ENOENT ? ErrorCode::NotFound : ErrorCode::Io,
                         path + ": cannot remove: " + std::strerror(errno));
  return Status::ok();
}

Status PosixFileSystem::syncFolderOf(const std::string& path) {
  const std::string folder = folderOf(path);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Status::error(ErrorCode::Io, folder + ": cannot open the folder: " + std::strerror(errno));
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  // Some network file systems cannot sync a folder at all; their server orders entries itself.
  if (rc != 0 && err != EINVAL && err != ENOTSUP)
    return Status::error(ErrorCode::Io, folder + ": cannot flush the folder: " + std::strerror(err));
  return Status::ok();
}

PosixFileSystem& PosixFileSystem::instance() {
  static PosixFileSystem files;
  return files;
}

}  // namespace mdb
