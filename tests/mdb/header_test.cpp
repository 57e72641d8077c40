// Page 0: which files are refused before anything else is read.
#include <gtest/gtest.h>

#include "fixture_files.h"
#include "mdb/database.h"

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

TEST(DatabaseHeader, MissingFileIsNotFound) {
  auto db = mdb::Database::open("/nonexistent/dir/file.mdb");
  ASSERT_FALSE(db);
  EXPECT_EQ(db.status().code(), mdb::ErrorCode::NotFound);
  EXPECT_NE(db.status().message().find("/nonexistent/dir/file.mdb"), std::string::npos);
}

}  // namespace
