// New, empty databases: Jet 4 (the default) or Jet 3 in a chosen code page (1256 for Arabic
// schools). The file gets what Jet itself puts in an empty database, laid out as in the
// Access-made empty files: the header, the global usage map on page 1, the four system tables
// (MSysObjects, MSysACEs, MSysQueries, MSysRelationships) with their columns and indexes, one
// page holding their usage maps, and the catalog rows for the containers, MSysDb and the system
// tables. What Access adds on first open (forms containers' contents, MSysAccessObjects,
// security entries) is not written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mdb/status.h"

namespace mdb::write {

struct NewDatabase {
  bool jet4 = true;
  uint16_t codePage = 1252;  // Jet 3 text encoding; Jet 4 records it but stores UCS-2
};

// The header page (page 0, masked) a new database gets, created now: for tools that build a
// database image of their own (the benchmarks' large synthetic tables).
std::vector<uint8_t> newDatabaseHeader(const NewDatabase& options);

// Creates the file (refusing to overwrite an existing one).
Status createDatabase(const std::string& path, const NewDatabase& options);

}  // namespace mdb::write
