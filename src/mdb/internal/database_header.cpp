#include "mdb/internal/database_header.h"

#include <bit>
#include <cmath>
#include <vector>

#include "mdb/internal/byte_view.h"

namespace mdb::internal {

Result<DatabaseHeader> DatabaseHeader::read(const PageChannel& channel) {
  const JetFormat& f = channel.format();
  std::vector<uint8_t> page;
  MDB_TRY(channel.readPage(0, page));
  ByteView v(page.data(), page.size());

  DatabaseHeader h;
  h.version = f.version;
  h.codePage = *v.u16(f.headerCodePageOffset);
  h.sortOrder = *v.u16(f.headerSortOrderOffset);
  if (f.isJet4()) h.sortVersion = *v.u8(f.headerSortOrderOffset + 3);
  h.encryptionKey = *v.u32(f.headerEncryptionKeyOffset);

  // Jet 4 further XORs the password with the integer part of the creation date, repeated; a file
  // without a password therefore shows exactly that pattern.
  uint8_t pattern[4] = {0, 0, 0, 0};
  if (f.isJet4()) {
    h.creationDate = std::bit_cast<double>(*v.u64(f.headerCreationDateOffset));
    if (std::isfinite(h.creationDate) && std::fabs(h.creationDate) < 2e9) {
      uint32_t days = static_cast<uint32_t>(static_cast<int32_t>(h.creationDate));
      for (int i = 0; i < 4; ++i) pattern[i] = static_cast<uint8_t>(days >> (8 * i));
    }
  }
  for (size_t i = 0; i < f.headerPasswordLength; ++i)
    if ((v.u8Unchecked(f.headerPasswordOffset + i) ^ pattern[i % 4]) != 0) h.hasPassword = true;

  const std::string& name = channel.fileName();
  if (h.encryptionKey != 0) return Status::error(ErrorCode::Unsupported, name + ": the database is encrypted; refused");
  if (h.hasPassword) return Status::error(ErrorCode::Unsupported, name + ": the database has a password; refused");
  return h;
}

}  // namespace mdb::internal
