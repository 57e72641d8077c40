// Page 0: format version, code page, sort order, and the settings that make us refuse a file
// (encryption, a database password).
#pragma once

#include <cstdint>

#include "mdb/internal/page_channel.h"
#include "mdb/status.h"

namespace mdb::internal {

struct DatabaseHeader {
  JetVersion version = JetVersion::Jet4;
  uint16_t codePage = 0;    // the byte encoding of Jet 3 text (Jet 4 stores UCS-2)
  uint16_t sortOrder = 0;   // the database's collation LCID (1033 = General)
  uint8_t sortVersion = 0;  // Jet 4: 0 = General legacy, 1 = General (Access 2010)
  uint32_t encryptionKey = 0;
  bool hasPassword = false;
  double creationDate = 0;  // Jet 4 only

  // Reads and checks page 0; an encrypted or password-protected file is refused.
  static Result<DatabaseHeader> read(const PageChannel& channel);
};

}  // namespace mdb::internal
