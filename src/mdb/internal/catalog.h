// The catalog: MSysObjects, whose definition is always on page 2. Local tables are its objects of
// type 1 under the "Tables" container; for them the Id is the table definition's page. The reader
// (through the committed file) and the writer (through its transaction) read the rows their own
// way, and both ask these rules which of them are tables, so the two never disagree on a name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mdb/internal/database_state.h"
#include "mdb/read_request.h"

namespace mdb::internal {

// One catalog object: the columns the table list is made from.
struct CatalogObject {
  int32_t id = 0;
  int32_t parentId = 0;
  std::string name;
  int16_t type = 0;
  uint32_t flags = 0;
};

struct Catalog {
  static constexpr uint32_t kPage = 2;
  static constexpr const char* kName = "MSysObjects";
  // The ids and types Access gives the containers and tables it makes.
  static constexpr int32_t kRootId = 0x0F000000;
  static constexpr int32_t kTablesContainerId = 0x0F000001;
  static constexpr int16_t kTypeLocalTable = 1;
  static constexpr int16_t kTypeContainer = 3;
  // Flags Access sets on system objects: 0x80000000 on the core MSys tables, 0x2 on the others.
  static constexpr uint32_t kSystemFlags = 0x80000002u;

  // The columns a read of the catalog asks for, in the order objectOf() expects them.
  static const std::vector<std::string>& columns();
  static CatalogObject objectOf(const Row& row);

  // The id of the "Tables" container; Access's own id when a file lacks the row.
  static int32_t tablesContainer(const std::vector<CatalogObject>& objects);
  // A table of this file: type 1, under the Tables container, its Id a page number (an Id with
  // its high byte set is not one, and is left alone rather than read as some page).
  static bool isLocalTable(const CatalogObject& object, int32_t tablesContainer);
  static TableEntry entryOf(const CatalogObject& object);
  // The local tables among the objects, in catalog order.
  static std::vector<TableEntry> localTables(const std::vector<CatalogObject>& objects);
};

// Opens a table's definition by catalog entry.
Result<std::shared_ptr<TableState>> openTableState(const std::shared_ptr<DatabaseState>& database,
                                                   const TableEntry& entry);

}  // namespace mdb::internal
