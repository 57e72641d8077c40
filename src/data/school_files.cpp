#include "data/school_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace data {

namespace {

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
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

std::string driveCFolder() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix != nullptr && *prefix != '\0') return std::string(prefix) + "/drive_c";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.wine/drive_c";
}

SchoolFiles::SchoolFiles(std::string folder) : folder_(std::move(folder)) {
  // One separator between folder and name, whether or not the caller ended the folder with one.
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

SchoolFiles SchoolFiles::standard() { return SchoolFiles(driveCFolder() + "/ziro95"); }

std::string SchoolFiles::registryPath() const { return foundAsWindowsFinds(folder_ + "/REP3.mdb"); }

std::string SchoolFiles::singleSchoolPath() const { return foundAsWindowsFinds(folder_ + "/maAREF.mdb"); }

mdb::Result<std::string> SchoolFiles::schoolPath(const std::string& code) const {
  // The host joined the code into the file name unchecked; a code from a damaged or hostile
  // registry could then name any file on the machine. Refuse what could leave the folder.
  bool leaves = code.find('/') != std::string::npos || code.find('\\') != std::string::npos ||
                code.find("..") != std::string::npos || code.find(':') != std::string::npos ||
                code.find('\0') != std::string::npos;
  if (leaves) {
    return mdb::Status::error(mdb::ErrorCode::InvalidArgument, mdb::ErrorKind::Explained,
                              "رمز المدرسة \"" + code + "\" في REP3.mdb يشير إلى ملف خارج مجلد ziro95، فلا يُفتح.");
  }
  return foundAsWindowsFinds(folder_ + "/m" + code + "AREF.mdb");
}

}  // namespace data
