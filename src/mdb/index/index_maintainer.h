// Keeps every real index of one table in step with its rows. The writer calls it for each row it
// appends, rewrites or deletes, inside the same transaction, after the row's data page is written
// and before the table definition's page is written (so the distinct-key counters can go in with
// the row count). Each call first checks every index (keys can be built, required values present,
// no duplicate in a unique index, the entries to remove exist) and changes nothing when one
// check fails; only then are the entries inserted and removed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "mdb/index/index_description.h"
#include "mdb/index/index_page.h"
#include "mdb/index/index_page_store.h"
#include "mdb/index/index_tree.h"
#include "mdb/internal/jet_format.h"
#include "mdb/internal/table_definition.h"
#include "mdb/read_request.h"

namespace mdb::index {

class IndexMaintainer {
 public:
  // Reads the real indexes from the definition and their distinct-key counters from the
  // definition's first page (through the store). `fileName` is for messages.
  static Result<IndexMaintainer> open(const internal::JetFormat& format, const internal::TableDefinition& table,
                                      IndexPageStore& store, const std::string& fileName);

  // Refuses, naming file, table and index, a table with an index whose keys cannot be built
  // exactly (for example a text index under a sort order without a code table). Ask before the
  // first change; the row calls ask again.
  Status checkWritable() const;

  // `row` holds one value per column of the table definition, in its order (column number order,
  // as Table::columns() lists them). `id` names the row's header slot (page < 2^24, slot < 256).
  Status insertRow(std::span<const Value> row, RowId id);
  Status deleteRow(std::span<const Value> row, RowId id);
  // A row rewritten in place keeps its id; a row moved elsewhere passes both ids.
  Status updateRow(std::span<const Value> oldRow, std::span<const Value> newRow, RowId id) {
    return updateRow(oldRow, id, newRow, id);
  }
  Status updateRow(std::span<const Value> oldRow, RowId oldId, std::span<const Value> newRow, RowId newId);

  // Per real index, the count the definition keeps of distinct keys: raised when an entry with a key
  // not yet in the index is added, never lowered (what Jackcess does; Access's own rule is unknown).
  const std::vector<uint32_t>& distinctKeyCounts() const { return counts_; }
  bool countersChanged() const { return countersChanged_; }
  // Writes the counters into a copy of the definition's first page, which the caller then writes
  // with the row count.
  Status storeCounters(std::span<uint8_t> firstDefinitionPage) const;

  const std::vector<IndexDescription>& indexes() const { return indexes_; }
  // The rows whose entry in real index `number` has exactly this key, in index order, at most
  // `limit`: how a writer finds the parent row of a foreign key, or the children of a parent.
  Result<std::vector<RowId>> rowsWithKey(uint32_t number, std::span<const uint8_t> key, size_t limit) const;

 private:
  IndexMaintainer() = default;
  IndexTree treeFor(const IndexDescription& index) const;
  Result<Bytes> rowPointer(RowId id) const;
  Status valueRules(const IndexDescription& index, std::span<const Value> row) const;
  std::string where(const IndexDescription& index) const { return where_ + ", " + index.label; }

  const IndexPageLayout* layout_ = nullptr;
  IndexPageStore* store_ = nullptr;
  uint32_t definitionPage_ = 0;
  std::string where_;
  std::vector<IndexDescription> indexes_;
  std::vector<uint32_t> counts_;
  std::vector<size_t> counterOffsets_;
  bool countersChanged_ = false;
};

}  // namespace mdb::index
