#include "mdb/write/journal_format.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "mdb/internal/little_endian.h"

namespace mdb::write {

namespace {

using internal::get32;
using internal::get64;
using internal::put32;
using internal::put64;

constexpr char kMagic[8] = {'J', 'E', 'T', 'R', 'B', 'J', '0', '1'};
constexpr uint32_t kVersion = 2;
constexpr size_t kHeaderUsed = 48;

}  // namespace

std::string journalPathFor(const std::string& databasePath) { return databasePath + "-journal"; }

uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc) {
  // zlib's CRC-32 is the one the journal was always written with (reflected polynomial
  // 0xEDB88320, inverted before and after), so journals left by earlier builds still read.
  // zlib reads a null buffer as "start afresh" and returns 0, where nothing to add must leave the
  // running value as it is; an empty span's data() may be null.
  if (bytes.empty()) return crc;
  return static_cast<uint32_t>(::crc32_z(crc, bytes.data(), bytes.size()));
}

uint32_t journalRecordChecksum(uint32_t salt, uint32_t page, std::span<const uint8_t> bytes) {
  uint8_t prefix[8];
  put32(prefix, salt);
  put32(prefix + 4, page);
  return crc32(bytes, crc32(prefix));
}

std::vector<uint8_t> sectorChecksums(std::span<const uint8_t> page) {
  std::vector<uint8_t> out;
  out.reserve(page.size() / kJournalSectorBytes * 4);
  for (size_t at = 0; at + kJournalSectorBytes <= page.size(); at += kJournalSectorBytes) {
    uint8_t sum[4];
    put32(sum, crc32(page.subspan(at, kJournalSectorBytes)));
    out.insert(out.end(), sum, sum + 4);
  }
  return out;
}

std::vector<uint8_t> encodeJournalHeader(const JournalHeader& h) {
  std::vector<uint8_t> out(kJournalHeaderBytes, 0);
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  put32(out.data() + 8, kVersion);
  put32(out.data() + 12, h.pageSize);
  put64(out.data() + 16, h.originalSize);
  put32(out.data() + 24, h.records);
  put32(out.data() + 28, h.salt);
  put64(out.data() + 32, h.newSize);
  put32(out.data() + 40, h.appended);
  put32(out.data() + 44, crc32(std::span<const uint8_t>(out.data(), 44)));
  return out;
}

JournalHeaderState decodeJournalHeader(std::span<const uint8_t> bytes, JournalHeader& out) {
  if (std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; })) return JournalHeaderState::Uncommitted;
  if (bytes.size() < kJournalHeaderBytes) return JournalHeaderState::Damaged;
  const uint8_t* p = bytes.data();
  if (std::memcmp(p, kMagic, sizeof kMagic) != 0) return JournalHeaderState::Damaged;
  if (get32(p + 44) != crc32(std::span<const uint8_t>(p, 44))) return JournalHeaderState::Damaged;
  if (get32(p + 8) != kVersion) return JournalHeaderState::Damaged;
  if (!std::all_of(bytes.begin() + kHeaderUsed, bytes.begin() + kJournalHeaderBytes, [](uint8_t b) { return b == 0; }))
    return JournalHeaderState::Damaged;
  out.pageSize = get32(p + 12);
  out.originalSize = get64(p + 16);
  out.records = get32(p + 24);
  out.salt = get32(p + 28);
  out.newSize = get64(p + 32);
  out.appended = get32(p + 40);
  return JournalHeaderState::Valid;
}

}  // namespace mdb::write
