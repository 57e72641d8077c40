// The human-readable schema: the file's format, code page and sort order, then per table its
// columns (type, size, flags) and indexes.
#pragma once

#include <ostream>

#include "mdb/database.h"

namespace mdbtool {

void printDatabaseFacts(std::ostream& out, const mdb::Database& db);
void printTableSchema(std::ostream& out, const mdb::Database& db, const mdb::Table& table);

}  // namespace mdbtool
