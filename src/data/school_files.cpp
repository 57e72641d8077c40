#include "data/school_files.h"

#include <filesystem>

#include "mdb/file_system.h"

namespace data {

std::string foundAsWindowsFinds(const std::string& path) { return mdb::foundAsWindowsFinds(path); }

namespace {

// '/' everywhere; on Windows '\\' too.
bool isSeparator(char c) { return c == '/' || c == static_cast<char>(std::filesystem::path::preferred_separator); }

}  // namespace

SchoolFiles::SchoolFiles(std::string folder) : folder_(std::move(folder)) {
  // One separator between folder and name, whether or not the caller ended the folder with one.
  while (folder_.size() > 1 && isSeparator(folder_.back())) folder_.pop_back();
}

SchoolFiles SchoolFiles::standard() { return SchoolFiles(driveCFolder() + "/ziro95"); }

SchoolFiles SchoolFiles::beside(const std::string& file) {
  return SchoolFiles(mdb::utf8FromPath(mdb::pathFromUtf8(file).parent_path()));
}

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
