// The one table definition: what it decodes from Access's own definitions, and the counters it
// writes back (the only bytes of a definition the writer changes after a table was made).
#include <gtest/gtest.h>

#include <cstring>

#include "fixture_files.h"
#include "mdb/database.h"
#include "mdb/internal/page_channel.h"
#include "mdb/internal/table_definition.h"

namespace {

using mdb::internal::JetFormat;
using mdb::internal::PageChannel;
using mdb::internal::TableDefinition;

std::unique_ptr<PageChannel> channelOver(std::vector<uint8_t> image, const std::string& name) {
  auto channel = PageChannel::open(std::make_unique<mdb::MemoryFileBackend>(std::move(image), name, false));
  return channel ? std::move(*channel) : nullptr;
}

// Every table of every sample file: new counters stored into a copy of the first page change
// those eight bytes and nothing else, and the definition read back carries them.
TEST(TableDefinition, StoredCountersReadBackAndTouchNothingElse) {
  SKIP_WITHOUT_FIXTURES();
  size_t tables = 0;
  for (const auto& path : mdbtest::fixtureFiles()) {
    auto db = mdb::Database::open(path);
    ASSERT_TRUE(db.isOk()) << path;
    std::vector<uint8_t> image = mdbtest::readBytes(path);
    auto channel = channelOver(image, path);
    ASSERT_NE(channel, nullptr) << path;
    const JetFormat& f = channel->format();
    for (const auto& name : (*db)->tableNames(true)) {
      SCOPED_TRACE(path + " " + name);
      auto table = (*db)->table(name);
      ASSERT_TRUE(table.isOk());
      const uint32_t page = table->definitionPage();
      auto def = TableDefinition::read(*channel, nullptr, page, name);
      ASSERT_TRUE(def.isOk()) << def.status().message();

      TableDefinition changed = *def;
      changed.rowCount = def->rowCount + 7;
      changed.lastAutoNumber = 0xA1B2C3D4u;
      std::vector<uint8_t> copy = image;
      std::span<uint8_t> first(copy.data() + size_t{page} * f.pageSize, f.pageSize);
      changed.storeCounters(f, first);
      for (size_t i = 0; i < f.pageSize; ++i) {
        const bool counter = (i >= f.tdefRowCountOffset && i < f.tdefRowCountOffset + 4) ||
                             (i >= f.tdefAutoNumberOffset && i < f.tdefAutoNumberOffset + 4);
        if (!counter) {
          ASSERT_EQ(copy[size_t{page} * f.pageSize + i], image[size_t{page} * f.pageSize + i]) << i;
        }
      }
      auto again = TableDefinition::read(*channelOver(copy, path), nullptr, page, name);
      ASSERT_TRUE(again.isOk()) << again.status().message();
      EXPECT_EQ(again->rowCount, def->rowCount + 7);
      EXPECT_EQ(again->lastAutoNumber, 0xA1B2C3D4u);
      EXPECT_EQ(again->columns.size(), def->columns.size());
      EXPECT_EQ(again->longValueMaps.size(), def->longValueMaps.size());
      ++tables;
    }
  }
  EXPECT_GT(tables, 50u);
}

// The catalog of a Jet 3 and a Jet 4 file: columns are found by name whatever the letter case,
// each real index knows where its statistics are, and the memo column LvProp has its own maps
// while a fixed column has none.
TEST(TableDefinition, CatalogColumnsIndexStatisticsAndLongValueMaps) {
  SKIP_WITHOUT_FIXTURES();
  for (const char* file : {"V1997/testV1997.mdb", "V2000/testV2000.mdb"}) {
    SCOPED_TRACE(file);
    auto channel = channelOver(mdbtest::readBytes(mdbtest::fixture(file)), file);
    ASSERT_NE(channel, nullptr);
    const JetFormat& f = channel->format();
    auto def = TableDefinition::read(*channel, nullptr, 2, "MSysObjects");
    ASSERT_TRUE(def.isOk()) << def.status().message();

    const mdb::internal::ColumnLayout* props = def->column("lvPROP");
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->info.name, "LvProp");
    EXPECT_TRUE(props->isLongValue());
    ASSERT_NE(def->mapsFor(props->info.number), nullptr);
    EXPECT_NE(def->mapsFor(props->info.number)->owned.page, 0u);
    const mdb::internal::ColumnLayout* id = def->column("ID");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(def->mapsFor(id->info.number), nullptr);
    EXPECT_EQ(def->column("Id "), nullptr);

    // The catalog's Id and ParentId+Name indexes; their statistics open the variable part.
    ASSERT_EQ(def->realIndexes.size(), 2u);
    for (size_t i = 0; i < def->realIndexes.size(); ++i)
      EXPECT_EQ(def->realIndexes[i].statsOffset, f.tdefVariablePartStart + i * f.tdefRealIndexStatsSize);
    // Every fixed column ends inside the fixed area a new row gets.
    for (const auto& c : def->columns)
      if (c.info.fixedLength && !c.isBoolean()) {
        EXPECT_LE(c.fixedOffset + c.info.length, def->fixedAreaSize());
      }
  }
}

}  // namespace
