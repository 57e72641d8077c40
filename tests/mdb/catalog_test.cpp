// Which catalog objects are the file's tables. The reader and the writer both list tables by
// these rules, so a row either of them would read differently shows here.
#include <gtest/gtest.h>

#include "mdb/internal/catalog.h"

namespace {

using mdb::internal::Catalog;
using mdb::internal::CatalogObject;

TEST(Catalog, ListsTheTablesUnderTheTablesContainerAndMarksTheSystemOnes) {
  const int32_t tables = 0x0F000007;  // not Access's usual id: the container is found by its name
  const std::vector<CatalogObject> objects = {
      {Catalog::kRootId, 0, "", 3, 0},
      {tables, Catalog::kRootId, "Tables", Catalog::kTypeContainer, 0x80000000u},
      {0x0F000002, Catalog::kRootId, "Databases", Catalog::kTypeContainer, 0x80000000u},
      {2, tables, "MSysObjects", 1, 0x80000000u},
      {17, tables, "em_takhir", 1, 0},
      {18, tables, "USysRibbons", 1, 0x2},             // hidden by its flag
      {19, tables, "msysLocal", 1, 0},                 // hidden by its name, in any case
      {20, 0x0F000002, "elsewhere", 1, 0},              // a table object under another container
      {21, tables, "a query", 5, 0},                    // not a table
      {0x01000016, tables, "high byte", 1, 0},          // an Id that is no page number
      {0, tables, "no id", 1, 0},
      {23, tables, "", 1, 0},
  };
  const auto listed = Catalog::localTables(objects);
  ASSERT_EQ(listed.size(), 4u);
  const std::vector<std::tuple<std::string, uint32_t, bool>> expected = {
      {"MSysObjects", 2, true}, {"em_takhir", 17, false}, {"USysRibbons", 18, true}, {"msysLocal", 19, true}};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(std::get<0>(expected[i]));
    EXPECT_EQ(listed[i].name, std::get<0>(expected[i]));
    EXPECT_EQ(listed[i].definitionPage, std::get<1>(expected[i]));
    EXPECT_EQ(listed[i].catalogId, static_cast<int32_t>(std::get<1>(expected[i])));
    EXPECT_EQ(listed[i].system, std::get<2>(expected[i]));
  }
}

TEST(Catalog, AFileWithoutTheContainerRowUsesAccesssOwnId) {
  const std::vector<CatalogObject> objects = {{17, Catalog::kTablesContainerId, "em_takhir", 1, 0},
                                              {18, 0x0F000002, "elsewhere", 1, 0}};
  const auto listed = Catalog::localTables(objects);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "em_takhir");
}

}  // namespace
