#include <gtest/gtest.h>

#include "mdb/keys/index_key_encoder.h"

namespace mdb_keys_test {
namespace {
using namespace mdb::keys;

TEST(TextKeys, GeneralLegacyWord) {
  IndexKeyColumn c{mdb::ColumnType::Text, true, TextSortOrder::forJet4(1033, 0), "Name"};
  mdb::Bytes out;
  ASSERT_TRUE(IndexKeyEncoder::appendColumn(c, std::string("Tables"), out).isOk());
  EXPECT_EQ(out, (mdb::Bytes{0x7F, 0x6D, 0x4A, 0x4C, 0x5E, 0x51, 0x6B, 0x01, 0x00}));
}

}  // namespace
}  // namespace mdb_keys_test
