// The journal's checksums: the standard CRC-32, and the exact bytes journals were written with
// before the checksum came from zlib, so that a journal an earlier build left behind still reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mdb/write/journal_format.h"

namespace mdb::write {
namespace {

std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(JournalChecksum, IsTheStandardCrc32AndCanBeContinued) {
  struct Case {
    std::string text;
    uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},  // the CRC-32 check value
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(crc32(bytesOf(c.text)), c.crc) << '"' << c.text << '"';
    // Fed in two pieces, as a record's checksum is (salt and page number, then the rest).
    for (size_t cut = 0; cut <= c.text.size(); ++cut)
      EXPECT_EQ(crc32(bytesOf(c.text.substr(cut)), crc32(bytesOf(c.text.substr(0, cut)))), c.crc)
          << '"' << c.text << "\" cut at " << cut;
  }
  // Nothing more to add, however the empty piece is made (a default span has no buffer at all).
  const uint32_t running = crc32(bytesOf("123456789"));
  EXPECT_EQ(crc32(std::span<const uint8_t>(), running), running);
  EXPECT_EQ(crc32(std::vector<uint8_t>(), running), running);
}

// A header and a page record's checksums exactly as the hand-written CRC-32 of earlier builds
// wrote them.
TEST(JournalChecksum, AHeaderAndARecordWrittenByEarlierBuildsStillRead) {
  // Magic, version 2, page size 4096, old size, 3 records, salt, new size, 2 appended, CRC-32.
  const std::vector<uint8_t> written{0x4A, 0x45, 0x54, 0x52, 0x42, 0x4A, 0x30, 0x31, 0x02, 0x00, 0x00, 0x00,
                                     0x00, 0x10, 0x00, 0x00, 0xAB, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00,
                                     0x03, 0x00, 0x00, 0x00, 0xEF, 0xBE, 0xAD, 0xDE, 0xAB, 0x98, 0x56, 0x34,
                                     0x12, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x47, 0x6F, 0x6E};
  std::vector<uint8_t> header = written;
  header.resize(kJournalHeaderBytes, 0);
  JournalHeader read;
  ASSERT_EQ(decodeJournalHeader(header, read), JournalHeaderState::Valid);
  EXPECT_EQ(read.pageSize, 4096u);
  EXPECT_EQ(read.originalSize, 0x12345678ABu);
  EXPECT_EQ(read.records, 3u);
  EXPECT_EQ(read.salt, 0xDEADBEEFu);
  EXPECT_EQ(read.newSize, 0x12345698ABu);
  EXPECT_EQ(read.appended, 2u);
  EXPECT_EQ(encodeJournalHeader(read), header);
  header[44] ^= 1;
  EXPECT_EQ(decodeJournalHeader(header, read), JournalHeaderState::Damaged) << "a wrong checksum is noticed";

  std::vector<uint8_t> page(2048);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7 + i / 256);
  EXPECT_EQ(journalRecordChecksum(0xDEADBEEF, 77, page), 0x67623113u);
  EXPECT_EQ(sectorChecksums(page), (std::vector<uint8_t>{0x1B, 0x6D, 0x4B, 0xD1, 0xF9, 0x99, 0xC0, 0x2D, 0x90, 0xD9,
                                                         0xF6, 0x21, 0xFF, 0x18, 0x63, 0x31}));
}

}  // namespace
}  // namespace mdb::write
