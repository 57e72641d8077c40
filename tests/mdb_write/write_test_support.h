// Shared pieces of the writer tests: temporary copies of the Access-made files, an mdbtools
// second opinion, and file byte snapshots for "nothing was written" checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mdb/table_creator.h"

namespace mdb::write::testing {

// Absolute path of an Access-made sample file, or nullopt when the samples are absent.
std::optional<std::string> fixture(const std::string& relative);

// A writable copy in a fresh temporary folder, removed with the object.
class TempCopy {
 public:
  explicit TempCopy(const std::string& source, const std::string& name = "copy.mdb");
  // An empty temporary folder (for databases the test creates).
  TempCopy();
  ~TempCopy();
  const std::string& path() const { return path_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::string path_;
};

std::vector<uint8_t> fileBytes(const std::string& path);

// A database the engine made in `folder`, with one empty table Notes (Id, an AutoNumber; Name,
// text of 50) to append to; its path. A step that fails fails the calling test.
std::string makeNotesSchool(const TempCopy& folder, const std::string& name = "m1AREF.mdb");

// The bytes of a small new Jet 4 database: a table Notes (Id, an AutoNumber; Name, text of 50)
// holding the 30 rows n0 ... n29. A step that fails fails the calling test.
std::vector<uint8_t> smallDatabase();

// A column of a table the test creates.
inline ColumnSpec column(std::string name, ColumnType type, uint16_t size = 0, bool autoNumber = false) {
  ColumnSpec c;
  c.name = std::move(name);
  c.type = type;
  c.size = size;
  c.autoNumber = autoNumber;
  return c;
}

// mdbtools as a second reader, through the shell (mdbtools_posix.cpp). A Windows test cannot
// start it: there haveMdbTools is false and the others give nothing.
bool haveMdbTools();
// Runs a command, returns its standard output (exit status in *status when given).
std::string run(const std::string& command, int* status = nullptr);
// mdb-export's rows without header: fields split on a unit separator, NULL as "<NULL>".
std::vector<std::vector<std::string>> mdbExport(const std::string& file, const std::string& table);

}  // namespace mdb::write::testing
