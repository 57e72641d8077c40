/*
 * Prepares one read of the table, takes the column names from it, and streams each scanned row to
 * the output as one line, so the rows are never held together in memory.
 */
#include "row_exporter.h"

#include "value_text.h"

namespace mdbtool {

mdb::Status RowExporter::write(const mdb::Table& table) {
  auto read = table.prepare({});
  if (!read) return read.status();
  const auto& names = read->columnNames();
  std::vector<std::string> keys;
  // Keys are escaped once, not for each row. keys[i] belongs to row.values[i], so both must keep
  // the order of the prepared read.
  for (const auto& n : names) keys.push_back(jsonString(n) + ":");

  if (format_ == ExportFormat::Csv) {
    for (size_t i = 0; i < names.size(); ++i) out_ << (i ? "," : "") << csvField(mdb::Value(names[i]));
    out_ << "\n";
  }
  std::string line;
  return table.scan(*read, [&](const mdb::Row& row) {
    line.clear();
    if (format_ == ExportFormat::Csv) {
      for (size_t i = 0; i < row.values.size(); ++i) {
        if (i) line += ",";
        line += csvField(row.values[i]);
      }
    } else {
      line += "{";
      for (size_t i = 0; i < row.values.size(); ++i) {
        if (i) line += ",";
        line += keys[i];
        line += jsonToken(row.values[i]);
      }
      line += "}";
    }
    line += "\n";
    out_ << line;
    return true;
  });
}

}  // namespace mdbtool
