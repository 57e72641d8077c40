#include "mdb/write/header_facts.h"

#include <string>
#include <vector>

#include "mdb/write/format.h"

namespace mdb::write {

const std::array<uint8_t, 128>& headerMask() {
  static const std::array<uint8_t, 128> mask = [] {
    std::array<uint8_t, 128> out{};
    const uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    uint8_t s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
      j = (j + s[i] + key[i % 4]) & 0xFF;
      std::swap(s[i], s[j]);
    }
    for (int k = 0, i = 0, j = 0; k < 128; ++k) {
      i = (i + 1) & 0xFF;
      j = (j + s[i]) & 0xFF;
      std::swap(s[i], s[j]);
      out[k] = s[(s[i] + s[j]) & 0xFF];
    }
    return out;
  }();
  return mask;
}

Result<HeaderFacts> readHeaderFacts(FileBackend& file) {
  std::vector<uint8_t> page(0x80 + 0x18 + 8);
  auto size = file.size();
  if (!size) return size.status();
  if (*size < 2048) return Status::error(ErrorCode::Corrupt, file.name() + ": too short for a database header");
  MDB_TRY(file.read(0, page));
  if (page[0] != 0 || std::string(reinterpret_cast<char*>(&page[4]), 15) != "Standard Jet DB")
    return Status::error(ErrorCode::Unsupported, file.name() + ": not a Jet database");
  HeaderFacts facts;
  uint8_t version = page[0x14];
  if (version > 1)
    return Status::error(ErrorCode::Unsupported,
                         file.name() + ": format version " + std::to_string(version) + " is not Jet 3 or Jet 4");
  facts.jet4 = version == 1;
  const JetFormat& format = JetFormat::forJet4(facts.jet4);
  const auto& mask = headerMask();
  for (size_t i = 0; i < format.headerMaskLength; ++i) page[format.headerMaskStart + i] ^= mask[i];
  facts.codePage = get16(&page[format.headerCodePageOffset]);
  if (get32(&page[format.headerEncryptionKeyOffset]) != 0)
    return Status::error(ErrorCode::Unsupported, file.name() + ": the database is encrypted");
  if (facts.jet4) {
    facts.sortOrder = get16(&page[format.headerSortOrderOffset]);
    facts.sortVersion = page[0x71];
  } else {
    facts.sortOrder = get16(&page[format.headerSortOrderOffset]);
  }
  if (*size % format.pageSize != 0)
    return Status::error(ErrorCode::Corrupt, file.name() + ": size is not a whole number of pages");
  return facts;
}

}  // namespace mdb::write
