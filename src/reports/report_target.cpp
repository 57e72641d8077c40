#include "reports/report_target.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "data/school_files.h"
#include "mdb/file_system.h"

namespace reports {

namespace {

namespace fs = std::filesystem;

// The ends of the names a database and its companions bear: the file itself, Access's lock file
// beside it, and the journal the engine keeps beside a file while it writes.
constexpr std::array<std::string_view, 5> kDatabaseEndings = {".mdb", ".accdb", ".ldb", ".laccdb", "-journal"};

// A link pointing back along its own chain is given up on after this many steps, as the system does.
constexpr int kMostLinks = 40;

std::string folded(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

using mdb::pathFromUtf8;
using mdb::utf8FromPath;

bool namedAsDatabase(const fs::path& path) {
  const std::string name = folded(utf8FromPath(path.filename()));
  for (std::string_view ending : kDatabaseEndings)
    if (name.ends_with(ending)) return true;
  return false;
}

// The file `path` reaches, as an absolute path without "." or "..": a name spelt in another letter
// case is the existing file it matches, and links are followed to the end, a dangling one to the
// name it would make.
fs::path reached(const std::string& path) {
  std::error_code error;
  fs::path file = fs::absolute(pathFromUtf8(data::foundAsWindowsFinds(path)), error);
  if (error) file = pathFromUtf8(path);
  for (int step = 0; step < kMostLinks && fs::is_symlink(fs::symlink_status(file, error)); ++step) {
    const fs::path link = fs::read_symlink(file, error);
    if (error) break;
    file = pathFromUtf8(data::foundAsWindowsFinds(utf8FromPath(link.is_absolute() ? link : file.parent_path() / link)));
  }
  const fs::path canonical = fs::weakly_canonical(file, error);
  return error ? file.lexically_normal() : canonical;
}

// Two reached paths name one file: the same inode (a hard link, a folder reached twice), or the
// same name in letter case ignored in the same folder, as Windows would take them.
bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  return a.parent_path() == b.parent_path() && folded(utf8FromPath(a.filename())) == folded(utf8FromPath(b.filename()));
}

enum class Content { Other, Database, Unreadable };

// What an existing file holds, by its first bytes: page 0 of a Jet or ACE database starts with
// 00 01 00 00 and its format's name.
Content contentOf(const fs::path& file) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return Content::Other;  // not there yet, a folder, a device
  std::ifstream in(file, std::ios::binary);
  if (!in) return Content::Unreadable;
  std::array<char, 19> head{};
  in.read(head.data(), head.size());
  if (in.gcount() != static_cast<std::streamsize>(head.size())) return Content::Other;
  const std::string_view bytes(head.data(), head.size());
  if (bytes.substr(0, 4) != std::string_view("\x00\x01\x00\x00", 4)) return Content::Other;
  const std::string_view format = bytes.substr(4);
  return format == "Standard Jet DB" || format == "Standard ACE DB" ? Content::Database : Content::Other;
}

}  // namespace

std::optional<std::string> databaseTargetReason(const std::string& target, const std::string& schoolPath) {
  const fs::path file = reached(target);
  if (!schoolPath.empty()) {
    const fs::path school = reached(schoolPath);
    if (sameFile(file, school)) return "it is the school database the report reads";
    // The registry of the folder the school was named in, and of the folder it really is in.
    std::error_code error;
    for (const fs::path& folder : {fs::absolute(pathFromUtf8(schoolPath), error).parent_path(), school.parent_path()}) {
      if (sameFile(file, reached(data::SchoolFiles(utf8FromPath(folder)).registryPath())))
        return "it is the registry of schools (REP3.mdb)";
    }
  }
  switch (contentOf(file)) {
    case Content::Database: return "it holds an Access database";
    case Content::Unreadable: return "it cannot be read to make sure it holds no database";
    case Content::Other: break;
  }
  if (namedAsDatabase(pathFromUtf8(target)) || namedAsDatabase(file))
    return "its name is that of a database, of its lock file or of its journal";
  return std::nullopt;
}

}  // namespace reports
