// The catalog: MSysObjects, whose definition is always on page 2. Local tables are its rows of
// type 1 under the "Tables" container; for them the Id is the table definition's page.
#pragma once

#include <memory>
#include <vector>

#include "mdb/internal/database_state.h"

namespace mdb::internal {

constexpr uint32_t kCatalogPage = 2;
constexpr const char* kCatalogName = "MSysObjects";

// Reads the catalog's table rows into database.tables.
Status readCatalog(const std::shared_ptr<DatabaseState>& database);

// Opens a table's definition by catalog entry.
Result<std::shared_ptr<TableState>> openTableState(const std::shared_ptr<DatabaseState>& database,
                                                   const TableEntry& entry);

}  // namespace mdb::internal
