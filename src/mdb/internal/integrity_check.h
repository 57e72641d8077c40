// The integrity check: every page accounted for once (header, global map, table definitions, data
// pages, index pages, long-value pages, usage maps, free pages), row counts equal to live rows,
// every row and long value readable.
#pragma once

#include <memory>

#include "mdb/check_report.h"
#include "mdb/internal/database_state.h"

namespace mdb::internal {

Result<CheckReport> checkIntegrity(const std::shared_ptr<DatabaseState>& database);

}  // namespace mdb::internal
