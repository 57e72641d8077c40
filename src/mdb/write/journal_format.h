// The rollback journal's bytes, `<database>-journal` beside the database while a commit runs:
//
//   offset 0, one 512-byte sector: the header
//     0  8  magic "JETRBJ01"
//     8  4  format version (1)
//    12  4  the database's page size
//    16  8  the database file's size before the commit
//    24  4  number of page records
//    28  4  salt: a random number of this journal, mixed into every record checksum
//    32  4  CRC-32 of bytes 0..31
//    36..511 zero
//   offset 512, then every (8 + page size) bytes: one record
//     0  4  page number
//     4  4  CRC-32 of (salt, page number, page bytes)
//     8  page size  the page's bytes before the commit
//
// All numbers little-endian. The header is written (and flushed) only after every record is
// durable, so a header of zeros proves that the database file was never touched.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mdb::write {

inline constexpr uint32_t kJournalHeaderBytes = 512;
inline constexpr uint32_t kJournalRecordPrefix = 8;

// The journal that belongs to a database path.
std::string journalPathFor(const std::string& databasePath);

struct JournalHeader {
  uint32_t pageSize = 0;
  uint64_t originalSize = 0;
  uint32_t records = 0;
  uint32_t salt = 0;
};

enum class JournalHeaderState {
  Uncommitted,  // all zeros (or shorter than a header and all zeros): written before any record was durable
  Valid,
  Damaged,      // anything else: never trusted, never deleted
};

std::vector<uint8_t> encodeJournalHeader(const JournalHeader& header);
// `bytes` is the start of the journal file, up to kJournalHeaderBytes of it.
JournalHeaderState decodeJournalHeader(std::span<const uint8_t> bytes, JournalHeader& out);

uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);
uint32_t journalRecordChecksum(uint32_t salt, uint32_t page, std::span<const uint8_t> bytes);

}  // namespace mdb::write
