/*
 * Reads rows by walking a table's stored pages, cracking each row into column bytes and decoding
 * those into values. A request is first compiled, with column names resolved and conditions
 * converted, and the scan then filters each row, decodes the projected columns and hands the row
 * to a callback. The list-returning reads are built on that scan, while counting and fetching a
 * single row go to the page walker directly. Copies of a table share one state object, so they are
 * cheap and see the same definition.
 */
#include "mdb/table.h"
#include "mdb/names.h"

#include <cctype>

#include "mdb/internal/row_filter.h"
#include "mdb/internal/table_walk.h"

namespace mdb {

using namespace internal;

// Defaulted here rather than in the header, where Compiled is only declared: destroying the
// unique_ptr needs the complete type.
PreparedRead::PreparedRead() = default;
PreparedRead::~PreparedRead() = default;
PreparedRead::PreparedRead(PreparedRead&&) noexcept = default;
PreparedRead& PreparedRead::operator=(PreparedRead&&) noexcept = default;
// Needs a read made by Table::prepare; a default-built or moved-from one has no compiled form to
// look into.
const std::vector<std::string>& PreparedRead::columnNames() const { return compiled_->names; }

Table::Table(std::shared_ptr<TableState> state) : state_(std::move(state)) {}
Table::~Table() = default;
Table::Table(const Table&) = default;
Table& Table::operator=(const Table&) = default;

const std::string& Table::name() const { return state_->entry.name; }
uint32_t Table::definitionPage() const { return state_->definition.firstPage; }
bool Table::isSystem() const { return state_->entry.system; }
uint32_t Table::storedRowCount() const { return state_->definition.rowCount; }
uint32_t Table::lastAutoNumber() const { return state_->definition.lastAutoNumber; }

const std::vector<ColumnInfo>& Table::columns() const { return state_->columnInfos; }

const std::vector<IndexInfo>& Table::indexes() const { return state_->definition.indexes; }

// Returns the first match in column-number order, as a position in columns(), not a stored column
// number.
int Table::columnIndex(std::string_view name) const {
  const auto& cols = state_->columnInfos;
  for (size_t i = 0; i < cols.size(); ++i) {
    if (sameName(cols[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

Result<PreparedRead> Table::prepare(const ReadRequest& request) const {
  auto compiled = compileRead(state_, request);
  if (!compiled) return compiled.status();
  PreparedRead read;
  read.compiled_ = std::move(compiled.value());
  return read;
}

Status Table::scan(const PreparedRead& read, const std::function<bool(const Row&)>& visit) const {
  const PageChannel& channel = *state_->database->channel;
  // True for a PreparedRead that was default-built or moved from.
  if (!read.compiled_)
    return Status::error(ErrorCode::InvalidArgument,
                         channel.fileName() + ": table " + name() + ": empty prepared read");
  const PreparedRead::Compiled& c = read.compiled();
  // A read prepared on another Table object of the same table (same file, same definition page)
  // is fine: it brings its own copy of the definition its column indexes refer to.
  if (c.table->database != state_->database || c.table->definition.firstPage != state_->definition.firstPage)
    return Status::error(ErrorCode::InvalidArgument,
                         channel.fileName() + ": table " + name() + ": read prepared for another table");
  const JetFormat& format = channel.format();
  const TableDefinition& def = c.table->definition;
  TableWalk reader(*state_);
  ValueDecoder decoder(*state_->database, "table " + name());
  RowCodec layout;
  FilterScratch scratch;
  Row row;
  row.values.resize(c.projection.size());
  // The walk's callback can only say go on or stop, so a failure inside it is kept here and
  // returned after the walk.
  Status inner;
  size_t delivered = 0;
  uint32_t currentPage = 0;
  std::string where = "table " + name();

  Status walk = reader.forEachRow([&](RowId id, ByteView bytes) -> bool {
    // The location text for error messages is rebuilt only when the page changes, not for every
    // row.
    if (id.page != currentPage) {
      currentPage = id.page;
      reader.where(id.page, where);
      decoder.setWhere(where);
    }
    const char* problem = nullptr;
    if (!layout.crack(format, def, bytes, problem)) {
      inner = channel.corrupt(where + " row " + std::to_string(id.slot), problem);
      return false;
    }
    // Conditions are tested before the projected columns are decoded, so a rejected row skips that
    // work. It also does not count towards the limit.
    if (!c.conditions.empty() || !c.oneOf.empty()) {
      auto match = rowMatches(c, layout, decoder, scratch, channel, where, id.slot);
      if (!match) {
        inner = match.status();
        return false;
      }
      if (!*match) return true;
    }
    // The same Row is filled again for each match, which is why a visitor must copy what it keeps.
    row.id = id;
    for (size_t i = 0; i < c.projection.size(); ++i) {
      const ColumnLayout& col = def.columns[c.projection[i]];
      ColumnBytes cb;
      if (!layout.column(col, cb, problem)) {
        inner = channel.corrupt(where + " row " + std::to_string(id.slot),
                                std::string(problem) + " (column " + col.info.name + ")");
        return false;
      }
      Status s = decoder.decode(col, cb, row.values[i]);
      if (!s) {
        inner = s;
        return false;
      }
    }
    ++delivered;
    if (!visit(row)) return false;
    // Checked after delivery: with limit 2, the second row makes 2 < 2 false and the walk stops
    // without looking at a third. Limit 0 never stops it.
    return c.limit == 0 || delivered < c.limit;
  });
  // A failure of the walk itself comes first; otherwise inner holds the callback's failure, or ok
  // when the visitor or the limit ended the scan.
  MDB_TRY(walk);
  return inner;
}

Result<std::vector<Row>> Table::read(const PreparedRead& prepared) const {
  std::vector<Row> rows;
  MDB_TRY(scan(prepared, [&](const Row& r) {
    rows.push_back(r);
    return true;
  }));
  return rows;
}

Result<std::vector<Row>> Table::read(const ReadRequest& request) const {
  auto prepared = prepare(request);
  if (!prepared) return prepared.status();
  return read(*prepared);
}

Result<uint64_t> Table::countRows() const {
  TableWalk reader(*state_);
  uint64_t n = 0;
  // Rows are counted without being cracked or decoded, so a row with damaged columns can still be
  // counted.
  MDB_TRY(reader.forEachRow([&](RowId, ByteView) {
    ++n;
    return true;
  }));
  return n;
}

Result<Row> Table::readRow(RowId id) const {
  TableWalk reader(*state_);
  auto bytes = reader.rowAt(id);
  if (!bytes) return bytes.status();
  const PageChannel& channel = *state_->database->channel;
  std::string where = reader.where(id.page) + " row " + std::to_string(id.slot);
  RowCodec layout;
  const char* problem = nullptr;
  if (!layout.crack(channel.format(), state_->definition, *bytes, problem)) return channel.corrupt(where, problem);
  ValueDecoder decoder(*state_->database, where);
  Row row;
  row.id = id;
  // Goes by this table's own definition and returns all its columns, with no projection or
  // conditions.
  for (const auto& col : state_->definition.columns) {
    ColumnBytes cb;
    if (!layout.column(col, cb, problem)) return channel.corrupt(where, problem);
    Value v;
    MDB_TRY(decoder.decode(col, cb, v));
    row.values.push_back(std::move(v));
  }
  return row;
}

}  // namespace mdb
