// Where the school system keeps its files, and how a school's own file is named.
//
// The host program lives in C:\ziro95\. On Windows that is the folder itself; on a platform
// without drive letters drive C is the one Wine uses ($WINEPREFIX/drive_c, else ~/.wine/drive_c),
// which is where the school system's files sit on a Linux machine that runs it. The file names
// never change; only the folder can be moved, and tests move it to a temporary folder.
#pragma once

#include <string>

#include "mdb/status.h"

namespace data {

// The message and title shown when the registry file is missing; the program ends afterwards.
// The path in it is the Windows path the operator knows, whatever folder is really used.
inline constexpr const char* kMissingRegistryMessage = "هذا الملف غير موجود C:\\ziro95\\REP3.mdb";
inline constexpr const char* kMissingRegistryTitle = "خطأ";

// The path of an existing file as Windows (and Wine) would find it: the path itself when it
// exists; else, component by component, an entry of the folder that matches in letter case
// ignored (ASCII letters), so REP3.MDB, m1aref.mdb or a folder ZIRO95 are the files the host's
// program opens. When nothing matches, the path is returned as given, for the message that it is
// missing.
std::string foundAsWindowsFinds(const std::string& path);

// The folder that stands for drive C. On Windows "C:"; elsewhere $WINEPREFIX/drive_c when
// WINEPREFIX is set and not empty, else $HOME/.wine/drive_c. One file per platform.
std::string driveCFolder();

class SchoolFiles {
 public:
  // The files under `folder` (the folder that stands for C:\ziro95). Names are joined to it with
  // '/', which Windows takes as well as '\\'.
  explicit SchoolFiles(std::string folder);

  // The files under drive C's ziro95 folder, as the program uses them.
  static SchoolFiles standard();

  // The files in the folder that holds `file`: the registry beside a school's own file.
  static SchoolFiles beside(const std::string& file);

  const std::string& folder() const { return folder_; }

  // Each path below is the file found as Windows finds it (foundAsWindowsFinds): a name or
  // folder spelt in another letter case on a case-sensitive disk is the same file.

  // The registry of schools: folder/REP3.mdb.
  std::string registryPath() const;

  // The one school database used when the registry lists no school: folder/maAREF.mdb.
  std::string singleSchoolPath() const;

  // folder/"m" + code + "AREF.mdb", the code used exactly as read (spaces kept, an empty code
  // gives mAREF.mdb). A code holding a path separator (/ or \), "..", or a drive colon would
  // reach a file outside the folder; it is refused (InvalidArgument) with a message that names
  // the code, in Arabic.
  mdb::Result<std::string> schoolPath(const std::string& code) const;

 private:
  std::string folder_;
};

}  // namespace data
