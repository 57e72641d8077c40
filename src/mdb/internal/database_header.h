// Page 0: format version, code page, sort order, and the settings that make us refuse a file
// (encryption, a database password). The 128 bytes from 0x18 (126 in Jet 3) are stored XORed with
// a fixed key stream (the mask); decode and encode work on the unmasked page, and the page channel
// unmasks page 0 on read and masks it again on write.
//
//   offset  size  field
//   0x00    1     page type 0x00
//   0x04    15    "Standard Jet DB"
//   0x14    1     version: 0 Jet 3, 1 Jet 4 (Access 2007's 2 and later are refused)
//   0x18          the masked region begins (JetFormat::headerMaskStart, headerMaskLength bytes)
//   0x3A    2     Jet 3: sort order LCID
//   0x3C    2     code page (JetFormat::headerCodePageOffset)
//   0x3E    4     encryption key: non-zero means the pages are encrypted
//   0x42    20/40 database password (Jet 4 masks it further with the creation date)
//   0x6E    2     Jet 4: sort order LCID
//   0x71    1     Jet 4: sort version (sort order + 3; 0 in every Access 2000/2003 sample)
//   0x72    8     Jet 4: creation date (an Access date, a double)
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "mdb/file_backend.h"
#include "mdb/internal/jet_format.h"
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

  bool isJet4() const { return version == JetVersion::Jet4; }
  const JetFormat& format() const { return JetFormat::forJet4(isJet4()); }

  // The signature and the version byte come before the mask.
  static constexpr size_t kIdentityBytes = 0x18;
  // The format the first kIdentityBytes of page 0 name; an error for anything but Jet 3 or Jet 4.
  static Result<const JetFormat*> formatOf(std::span<const uint8_t, kIdentityBytes> start, const std::string& fileName);
  // formatOf for a whole file of fileSize bytes (the caller's one size query), which must also
  // hold at least one page of that format.
  static Result<const JetFormat*> identify(FileBackend& file, uint64_t fileSize);

  // Decodes an unmasked page 0; an encrypted or password-protected file is refused.
  static Result<DatabaseHeader> decode(const JetFormat& format, std::span<const uint8_t> page0,
                                       const std::string& fileName);
  // identify, then decode page 0 straight from the file. The writer also refuses a file that ends
  // part-way into a page: it appends pages at size / page size, which would misplace them.
  static Result<DatabaseHeader> readForWriting(FileBackend& file);

  // Writes these fields into an unmasked page 0: signature, version, code page, sort order and
  // version, creation date, and a password area that says "no password" (the only kind made).
  void encode(std::span<uint8_t> page0) const;

  // XORs the masked region of page 0 with the key stream (its own inverse).
  static void applyMask(const JetFormat& format, std::span<uint8_t> page0);
};

}  // namespace mdb::internal
