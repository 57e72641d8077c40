// Writes a table's rows, in store order, as CSV (header line, then one line per row) or as JSON
// Lines (one object per row keyed by column name).
#pragma once

#include <ostream>

#include "mdb/table.h"

namespace mdbtool {

enum class ExportFormat { Csv, JsonLines };

class RowExporter {
 public:
  RowExporter(std::ostream& out, ExportFormat format) : out_(out), format_(format) {}
  mdb::Status write(const mdb::Table& table);

 private:
  std::ostream& out_;
  ExportFormat format_;
};

}  // namespace mdbtool
