/*
 * Reaches the machine's real files: a path lookup that ignores letter case, and thin wrappers that
 * hand a disk file out as the general backend type.
 */
#include "mdb/file_system.h"
#include "mdb/names.h"

#include <algorithm>
#include <vector>

namespace mdb {

std::string foundAsWindowsFinds(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The link itself is examined, not its target, so a dangling link counts as found and keeps its
  // given spelling.
  if (path.empty() || fs::symlink_status(pathFromUtf8(path), error).type() != fs::file_type::not_found) return path;
  const fs::path given = pathFromUtf8(path);
  fs::path found = given.root_path();
  for (const fs::path& part : given.relative_path()) {
    const fs::path exact = found / part;
    const std::string name = utf8FromPath(part);
    // Dot components are taken as they stand, since a folder listing does not return them. An
    // exact match wins over other spellings.
    if (name == "." || name == ".." || fs::symlink_status(exact, error).type() != fs::file_type::not_found) {
      found = exact;
      continue;
    }
    // Several spellings of one name can sit side by side on such a disk; take the first in
    // byte order so the choice does not depend on the order the folder lists them.
    std::vector<std::string> matches;
    // A relative path starts with nothing found, so the current folder is listed, yet no "./" is
    // added to the result.
    const fs::path folder = found.empty() ? fs::path(".") : found;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const std::string entry = utf8FromPath(it->path().filename());
      if (sameName(entry, name)) matches.push_back(entry);
    }
    if (matches.empty()) return path;
    found /= pathFromUtf8(*std::min_element(matches.begin(), matches.end()));
  }
  return utf8FromPath(found);
}

Result<std::unique_ptr<FileBackend>> DiskFileSystem::open(const std::string& path, bool writable) {
  auto file = DiskFileBackend::open(path,
                                     writable ? DiskFileBackend::Mode::ReadWrite : DiskFileBackend::Mode::ReadOnly);
  if (!file) return file.status();
  return std::unique_ptr<FileBackend>(std::move(*file));
}

Result<std::unique_ptr<FileBackend>> DiskFileSystem::create(const std::string& path) {
  auto file = DiskFileBackend::create(path);
  if (!file) return file.status();
  return std::unique_ptr<FileBackend>(std::move(*file));
}

// Built on first use and shared from then on.
DiskFileSystem& DiskFileSystem::instance() {
  static DiskFileSystem files;
  return files;
}

}  // namespace mdb
