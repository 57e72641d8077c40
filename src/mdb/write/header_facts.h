// The few facts of the database header (page 0) that writing depends on. Page 0 itself is
// never rewritten; a new database gets its header from DatabaseCreator.
#pragma once

#include <array>
#include <cstdint>

#include "mdb/file_backend.h"
#include "mdb/status.h"

namespace mdb::write {

struct HeaderFacts {
  bool jet4 = true;
  uint16_t codePage = 1252;   // Jet 3 text bytes are in this code page
  uint16_t sortOrder = 1033;  // LCID of the database sort order
  uint8_t sortVersion = 0;    // Jet 4 only: 0 General legacy, 1 General
};

// The XOR mask of the header's protected region: the RC4 key stream for key C7 DA 39 6B.
const std::array<uint8_t, 128>& headerMask();

// Reads page 0; refuses what the writer must not touch (other versions, encryption).
Result<HeaderFacts> readHeaderFacts(FileBackend& file);

}  // namespace mdb::write
