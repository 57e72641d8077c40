// The catalog: MSysObjects, whose definition is always on page 2. Local tables are its rows of
// type 1 under the "Tables" container; for them the Id is the table definition's page.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mdb/internal/database_state.h"
#include "mdb/read_request.h"

namespace mdb::internal {

constexpr uint32_t kCatalogPage = 2;
constexpr const char* kCatalogName = "MSysObjects";

// The columns a read of the catalog must ask for, in the order catalogTables() expects them.
inline const std::vector<std::string>& catalogColumns() {
  static const std::vector<std::string> columns = {"Id", "ParentId", "Name", "Type", "Flags"};
  return columns;
}
// The local tables among the catalog's rows (read with catalogColumns()), in catalog order.
std::vector<TableEntry> catalogTables(const std::vector<Row>& rows);

// Opens a table's definition by catalog entry.
Result<std::shared_ptr<TableState>> openTableState(const std::shared_ptr<DatabaseState>& database,
                                                   const TableEntry& entry);

}  // namespace mdb::internal
