// The rollback journal's bytes, `<database>-journal` beside the database while a commit runs:
//
//   offset 0, one 512-byte sector: the header
//     0  8  magic "JETRBJ01"
//     8  4  format version (2)
//    12  4  the database's page size
//    16  8  the database file's size before the commit (old size)
//    24  4  number of page records (pages the commit overwrites)
//    28  4  salt: a random number of this journal, mixed into every record checksum
//    32  8  the file's size once the commit is whole (new size, >= old size)
//    40  4  number of appended-page records (pages the commit adds past the old end)
//    44  4  CRC-32 of bytes 0..43
//    48..511 zero
//   offset 512, then every (8 + 4 * sectors + page size) bytes: one page record
//     0  4  page number
//     4  4  CRC-32 of (salt, page number, the rest of the record)
//     8  4 * sectors  CRC-32 of each 512-byte sector of the page's NEW image (what the commit writes)
//     .. page size    the page's bytes before the commit
//   then every (8 + 4 * sectors) bytes: one appended-page record, laid out like a page record
//   without the old bytes (the page did not exist before the commit)
//
// `sectors` is page size / 512. All numbers little-endian. The header is written (and flushed)
// only after every record is durable, so a header of zeros proves that the database file was
// never touched. The new image's sector checksums let recovery tell a file our interrupted commit
// left (every sector old, new, or for appended pages still zero) from one another program changed
// after the crash, which a rollback would silently damage.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mdb::write {

inline constexpr uint32_t kJournalHeaderBytes = 512;
inline constexpr uint32_t kJournalRecordPrefix = 8;
inline constexpr uint32_t kJournalSectorBytes = 512;

// Bytes of one page record (with the old bytes) and of one appended-page record (without).
inline uint64_t journalPageRecordBytes(uint32_t pageSize) {
  return kJournalRecordPrefix + uint64_t{pageSize / kJournalSectorBytes} * 4 + pageSize;
}
inline uint64_t journalAppendedRecordBytes(uint32_t pageSize) {
  return kJournalRecordPrefix + uint64_t{pageSize / kJournalSectorBytes} * 4;
}

// The journal that belongs to a database path.
std::string journalPathFor(const std::string& databasePath);

struct JournalHeader {
  uint32_t pageSize = 0;
  uint64_t originalSize = 0;
  uint32_t records = 0;
  uint32_t salt = 0;
  uint64_t newSize = 0;
  uint32_t appended = 0;
};

enum class JournalHeaderState {
  Uncommitted,  // all zeros (or shorter than a header and all zeros): written before any record was durable
  Valid,
  Damaged,  // anything else: never trusted, never deleted
};

std::vector<uint8_t> encodeJournalHeader(const JournalHeader& header);
// `bytes` is the start of the journal file, up to kJournalHeaderBytes of it.
JournalHeaderState decodeJournalHeader(std::span<const uint8_t> bytes, JournalHeader& out);

uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);
uint32_t journalRecordChecksum(uint32_t salt, uint32_t page, std::span<const uint8_t> bytes);

// The CRC-32 of each 512-byte sector of a page image, little-endian, 4 bytes a sector.
std::vector<uint8_t> sectorChecksums(std::span<const uint8_t> page);

}  // namespace mdb::write
