#include "mdb/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace mdb {

namespace {
std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
bool sameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::optional<std::string> realPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

}  // namespace

std::string foundAsWindowsFinds(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (path.empty() || fs::symlink_status(path, error).type() != fs::file_type::not_found) return path;
  fs::path found = fs::path(path).root_path();
  for (const fs::path& part : fs::path(path).relative_path()) {
    const fs::path exact = found / part;
    const std::string name = part.string();
    if (name == "." || name == ".." || fs::symlink_status(exact, error).type() != fs::file_type::not_found) {
      found = exact;
      continue;
    }
    // Several spellings of one name can sit side by side on such a disk; take the first in
    // byte order so the choice does not depend on the order the folder lists them.
    std::vector<std::string> matches;
    const fs::path folder = found.empty() ? fs::path(".") : found;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const std::string entry = it->path().filename().string();
      if (sameIgnoringCase(entry, name)) matches.push_back(entry);
    }
    if (matches.empty()) return path;
    found /= *std::min_element(matches.begin(), matches.end());
  }
  return found.string();
}

std::string PosixFileSystem::resolve(const std::string& path) {
  const std::string found = foundAsWindowsFinds(path);
  if (auto real = realPath(found)) return *real;
  // Not there (yet): the folder is resolved and the name kept, so a file about to be made and
  // its journal sit where every later opener looks for them.
  const size_t slash = found.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : found.substr(0, slash));
  const std::string name = slash == std::string::npos ? found : found.substr(slash + 1);
  if (auto real = realPath(folder); real && !name.empty() && name != "." && name != "..")
    return (*real == "/" ? "" : *real) + "/" + name;
  return found;
}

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
