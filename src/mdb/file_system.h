// The folder operations the engine needs beside a file's bytes: open an existing file, create a
// new one, remove one, and make the folder's entries durable. The writer reaches its rollback
// journal through this interface only, so tests can keep the database and its journal in memory
// and stop or fail the "process" at any step (src/mdb/testing/simulated_disk.h).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "mdb/file_backend.h"
#include "mdb/status.h"

namespace mdb {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // An existing file; NotFound when there is none.
  virtual Result<std::unique_ptr<FileBackend>> open(const std::string& path, bool writable) = 0;
  // A new, empty, writable file; refuses when one already exists at the path.
  virtual Result<std::unique_ptr<FileBackend>> create(const std::string& path) = 0;
  virtual Result<bool> exists(const std::string& path) = 0;
  virtual Status remove(const std::string& path) = 0;
  // Makes the creation or removal of entries in the folder that holds `path` durable.
  virtual Status syncFolderOf(const std::string& path) = 0;
  // Whether other programs see these files, so that writers must lock them first.
  virtual bool sharedWithOtherPrograms() const = 0;
  // The one name of the file that `path` reaches, for naming its journal and lock file: every
  // path to one file (through a symbolic link, a folder link, "..", another letter case) must
  // share them, or a crash mid-write leaves a journal that no later opener finds. Files with no
  // links or letter case to speak of keep the path as given.
  virtual std::string resolve(const std::string& path) { return path; }
};

// Every path in the engine and the layers above it is UTF-8 in a std::string. The standard
// library's path type reads a narrow string in the system's code page, which on Windows is the
// ANSI one and cannot spell an Arabic folder name: paths cross over through these two only.
inline std::filesystem::path pathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string utf8FromPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

// The path of an existing file as Windows (and Wine) would find it: the path itself when it
// exists; else, component by component, an entry of the folder that matches in letter case
// ignored (ASCII letters), so REP3.MDB, m1aref.mdb or a folder ZIRO95 are the files the host's
// program opens. When nothing matches, the path is returned as given, for the message that it is
// missing.
std::string foundAsWindowsFinds(const std::string& path);

// The real files of this machine.
class DiskFileSystem final : public FileSystem {
 public:
  Result<std::unique_ptr<FileBackend>> open(const std::string& path, bool writable) override;
  Result<std::unique_ptr<FileBackend>> create(const std::string& path) override;
  Result<bool> exists(const std::string& path) override;
  Status remove(const std::string& path) override;
  Status syncFolderOf(const std::string& path) override;
  bool sharedWithOtherPrograms() const override { return true; }
  // Letter case as Windows finds the file, then every link followed (realpath). A file that does
  // not exist yet resolves through its folder.
  std::string resolve(const std::string& path) override;

  // The one instance every opener uses unless told otherwise.
  static DiskFileSystem& instance();
};

}  // namespace mdb
