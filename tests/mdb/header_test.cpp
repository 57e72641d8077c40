// Page 0: which files are refused before anything else is read.
#include <gtest/gtest.h>

#include "fixture_files.h"
#include "mdb/database.h"
#include "mdb/internal/database_header.h"

namespace {

mdb::Status openImage(std::vector<uint8_t> img) {
  auto db = mdb::Database::open(std::make_unique<mdb::MemoryFileBackend>(std::move(img), "hdr.mdb", false));
  return db ? mdb::Status::ok() : db.status();
}

TEST(DatabaseHeader, RefusalsAreClearAndNameTheFile) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    const char* what;
    const char* file;
    size_t offset;
    uint8_t xorWith;  // the masked header is XORed, so flipping a stored bit flips the same decoded bit
    mdb::ErrorCode code;
    const char* words;
  };
  const std::vector<Case> cases = {
      {"Access 2007 version byte", "V2000/testV2000.mdb", 0x14, 0x03, mdb::ErrorCode::Unsupported, "version 2"},
      {"unknown version byte", "V1997/testV1997.mdb", 0x14, 0x09, mdb::ErrorCode::Unsupported, "version 9"},
      {"encrypted Jet 4", "V2000/testV2000.mdb", 0x3E, 0x01, mdb::ErrorCode::Unsupported, "encrypted"},
      {"encrypted Jet 3", "V1997/testV1997.mdb", 0x41, 0x80, mdb::ErrorCode::Unsupported, "encrypted"},
      {"password Jet 4", "V2000/testV2000.mdb", 0x42, 0x41, mdb::ErrorCode::Unsupported, "password"},
      {"password Jet 3", "V1997/testV1997.mdb", 0x43, 0x41, mdb::ErrorCode::Unsupported, "password"},
      {"not a Jet file", "V2000/testV2000.mdb", 0x05, 0x20, mdb::ErrorCode::Corrupt, "not an Access database"},
  };
  for (const auto& c : cases) {
    auto img = mdbtest::readBytes(mdbtest::fixture(c.file));
    img[c.offset] ^= c.xorWith;
    mdb::Status s = openImage(img);
    ASSERT_FALSE(s) << c.what;
    EXPECT_EQ(s.code(), c.code) << c.what << ": " << s.message();
    EXPECT_NE(s.message().find("hdr.mdb"), std::string::npos) << s.message();
    EXPECT_NE(s.message().find(c.words), std::string::npos) << c.what << ": " << s.message();
  }
}

// Every Access-made sample gives the same facts opened for reading (page 0 unmasked by the page
// channel) and for writing (unmasked by the header itself). Jet 4 keeps the sort version in the
// byte 3 after the sort order, inside the masked region: 0 (General, legacy) in every sample.
TEST(DatabaseHeader, AccessSamplesReadAlikeForReadingAndWriting) {
  SKIP_WITHOUT_FIXTURES();
  for (const auto& path : mdbtest::fixtureFiles()) {
    SCOPED_TRACE(path);
    auto db = mdb::Database::open(path);
    ASSERT_TRUE(db) << db.status().message();
    mdb::MemoryFileBackend file(mdbtest::readBytes(path), path, false);
    auto header = mdb::internal::DatabaseHeader::readForWriting(file);
    ASSERT_TRUE(header) << header.status().message();
    EXPECT_EQ(header->isJet4(), (*db)->isJet4());
    EXPECT_EQ(header->codePage, (*db)->codePage());
    EXPECT_EQ(header->sortOrder, (*db)->sortOrder());
    EXPECT_EQ(header->sortVersion, (*db)->sortVersion());
    EXPECT_EQ(header->codePage, 1252);
    EXPECT_EQ(header->sortOrder, 1033);
    EXPECT_EQ(header->sortVersion, 0);
  }
}

// What encode writes, decode gives back, mask and all; a file for writing must also end on a page
// boundary, since new pages are placed at size / page size.
TEST(DatabaseHeader, EncodedHeaderReadsBackAndATornFileIsNotWritten) {
  using mdb::internal::DatabaseHeader;
  for (auto version : {mdb::JetVersion::Jet3, mdb::JetVersion::Jet4}) {
    DatabaseHeader written{.version = version, .codePage = 1256, .sortOrder = 1025};
    if (written.isJet4()) written.sortVersion = 1, written.creationDate = 46000.25;
    const auto& f = written.format();
    std::vector<uint8_t> image(2 * f.pageSize, 0);
    std::span<uint8_t> page0(image.data(), f.pageSize);
    written.encode(page0);
    DatabaseHeader::applyMask(f, page0);
    mdb::MemoryFileBackend file(image, "new.mdb", false);
    auto read = DatabaseHeader::readForWriting(file);
    ASSERT_TRUE(read) << read.status().message();
    EXPECT_EQ(read->version, version);
    EXPECT_EQ(read->codePage, 1256);
    EXPECT_EQ(read->sortOrder, 1025);
    EXPECT_EQ(read->sortVersion, written.sortVersion);
    EXPECT_EQ(read->creationDate, written.creationDate);
    EXPECT_FALSE(read->hasPassword);

    image.resize(image.size() + 100);
    mdb::MemoryFileBackend torn(image, "torn.mdb", false);
    auto refused = DatabaseHeader::readForWriting(torn);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.status().code(), mdb::ErrorCode::Corrupt);
    EXPECT_NE(refused.status().message().find("whole number of pages"), std::string::npos);
  }
}

TEST(DatabaseHeader, MissingFileIsNotFound) {
  auto db = mdb::Database::open("/nonexistent/dir/file.mdb");
  ASSERT_FALSE(db);
  EXPECT_EQ(db.status().code(), mdb::ErrorCode::NotFound);
  EXPECT_NE(db.status().message().find("/nonexistent/dir/file.mdb"), std::string::npos);
}

}  // namespace
