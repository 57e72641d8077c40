/*
 * Turns a table definition's real indexes into descriptions that the key encoder can use, and
 * builds a row's key from such a description. describeIndexes resolves each index column to its
 * position in the table's column list; keyFor later picks the row's values by those positions.
 * columnPositions and keyColumns are filled together, so one subscript serves both.
 */
#include "mdb/index/index_description.h"

namespace mdb::index {

Result<std::optional<Bytes>> IndexDescription::keyFor(std::span<const Value> row) const {
  // Only an index with the ignore-nulls flag leaves the row out; without it an all-NULL row goes
  // on and gets a key.
  if (ignoreNulls && allKeyColumnsNull(row)) return std::optional<Bytes>();
  Bytes key;
  for (size_t i = 0; i < keyColumns.size(); ++i) {
    const size_t at = columnPositions[i];
    if (at >= row.size())
      return Status::error(ErrorCode::InvalidArgument,
                           label + ": the row has no value for column '" + keyColumns[i].name + "'");
    MDB_TRY(keys::IndexKeyEncoder::appendColumn(keyColumns[i], row[at], key));
  }
  return std::optional<Bytes>(std::move(key));
}

bool IndexDescription::allKeyColumnsNull(std::span<const Value> row) const {
  // A position past the end of the row counts as NULL here, whereas keyFor reports it as an error.
  for (size_t at : columnPositions)
    if (at < row.size() && !isNull(row[at])) return false;
  return true;
}

bool IndexDescription::anyKeyColumnNull(std::span<const Value> row) const {
  for (size_t at : columnPositions)
    if (at >= row.size() || isNull(row[at])) return true;
  return false;
}

Result<std::vector<IndexDescription>> describeIndexes(const internal::TableDefinition& table, bool jet4,
                                                      const std::string& where) {
  std::vector<IndexDescription> out;
  for (size_t n = 0; n < table.realIndexes.size(); ++n) {
    const internal::RealIndex& real = table.realIndexes[n];
    IndexDescription d;
    d.number = static_cast<uint32_t>(n);
    std::string names;
    for (const internal::LogicalIndex& logical : table.logicalIndexes) {
      if (logical.realIndex != n) continue;
      // One logical index of this type is enough to make the shared B-tree a primary key, with the
      // unique and required rules that follow below.
      if (logical.type == 1) d.primaryKey = true;
      names += (names.empty() ? "'" : "/'") + logical.name + "'";
    }
    d.label = names.empty() ? "index #" + std::to_string(n) : "index " + names;
    for (const internal::RealIndex::Column& c : real.columns) {
      const internal::ColumnLayout* column = table.columnByNumber(c.number);
      if (!column)
        return Status::error(ErrorCode::Corrupt, where + ", " + d.label + ": names column number " +
                                                     std::to_string(c.number) + ", which the table does not have");
      // The position in the column list, not the column number, is what rows are indexed by, so it
      // is taken from the pointer's distance to the first column.
      d.columnPositions.push_back(static_cast<size_t>(column - table.columns.data()));
      keys::IndexKeyColumn k;
      k.type = column->info.type;
      k.ascending = c.ascending;
      k.name = column->info.name;
      k.sortOrder = jet4 ? keys::TextSortOrder::forJet4(column->info.sortOrder, column->info.sortVersion)
                         : keys::TextSortOrder::forJet3(column->info.sortOrder);
      d.keyColumns.push_back(std::move(k));
    }
    d.rootPage = real.rootPage;
    d.usageMap = real.usageMap;
    d.unique = d.primaryKey || (real.flags & kIndexUnique);
    d.ignoreNulls = real.flags & kIndexIgnoreNulls;
    d.required = d.primaryKey || (real.flags & kIndexRequired);
    // A key that cannot be built does not fail the description: the reason is kept, so the index
    // can still be read while IndexMaintainer::checkWritable refuses changes.
    d.encodable = keys::IndexKeyEncoder::checkEncodable(d.keyColumns);
    if (d.encodable.isOk() && d.keyColumns.empty())
      d.encodable = Status::error(ErrorCode::Corrupt, "the index has no columns");
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace mdb::index
