// A school generated for the benchmarks, laid out like the demo schools: the registry REP3.mdb
// naming one school and the school's database m1AREF.mdb with `employees` employees and `rows`
// lateness rows, written by the engine's writer as Jet 4 or Jet 3.
//
// The register benchmarks, the SQLite peer and bench/compare all use these files, so every
// figure of one data set is measured on the same rows.
#pragma once

#include <string>
#include <vector>

#include "mdb/status.h"

namespace bench {

// The first employee (number 1000) owns this many rows, for the history window.
inline constexpr int kHistoryRows = 500;
inline constexpr const char* kHistoryEmployee = "1000";

struct SchoolSize {
  bool jet3 = false;
  int employees = 1000;
  int rows = 200000;

  // "jet4-1000-200000": the data set's name and its folder's name.
  std::string name() const;
};

// Parses "jet4:1000:200000,jet3:100:20000"; an empty or malformed list gives `fallback`.
std::vector<SchoolSize> parseSchoolSizes(const char* list, const std::vector<SchoolSize>& fallback);

// The folder that holds the generated data sets: $REGISTER_BENCH_DATA, else the temp folder.
std::string generatedDataRoot();

// The folder of one data set (standing for C:\ziro95) and its school database.
std::string schoolFolder(const SchoolSize& size);
std::string schoolDatabase(const SchoolSize& size);

// Writes the data set's two files into a fresh `folder`, replacing what was there.
mdb::Status generateSchool(const std::string& folder, const SchoolSize& size);

// The data set's folder, generated first unless its files are already there (a previous run or
// bench/compare made them).
mdb::Result<std::string> ensureSchool(const SchoolSize& size);

}  // namespace bench
