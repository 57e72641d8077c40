/*
 * Carries row changes into the table's indexes in two phases: every index is checked and its
 * changes are collected, and only then are trees altered. An insertion runs as an update without
 * an old row, while a deletion has its own shorter path. Trees are opened on demand over one
 * shared store. The distinct-key counters are read by open, raised in memory, and reach a page
 * only when the caller asks storeCounters to copy them into its buffer.
 */
#include "mdb/index/index_maintainer.h"

#include <algorithm>

namespace mdb::index {

namespace {

std::string rowName(RowId id) { return "row " + std::to_string(id.page) + ":" + std::to_string(id.slot); }

// Keeps the status code, so callers can still tell the kinds of failure apart.
Status withWhere(const std::string& where, const Status& status) {
  return Status::error(status.code(), where + ": " + status.message());
}

bool contains(const std::vector<Bytes>& rows, const Bytes& row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

}  // namespace

Result<IndexMaintainer> IndexMaintainer::open(const internal::JetFormat& format, const internal::TableDefinition& table,
                                              IndexPageStore& store, const std::string& fileName) {
  IndexMaintainer m;
  m.layout_ = &format.indexPage;
  m.store_ = &store;
  m.definitionPage_ = table.firstPage;
  m.where_ = "file " + fileName + ", table " + table.name;
  auto described = describeIndexes(table, format.isJet4(), m.where_);
  if (!described) return described.status();
  m.indexes_ = std::move(*described);
  // A table without indexes needs no page read; counts_ stays empty and storeCounters then writes
  // nothing.
  if (m.indexes_.empty()) return m;

  std::vector<uint8_t> page;
  MDB_TRY(store.readPage(table.firstPage, page));
  // describeIndexes yields one description per real index in definition order, so indexes_,
  // counts_, counterOffsets_ and table.realIndexes all share the same subscript.
  for (size_t i = 0; i < m.indexes_.size(); ++i) {
    // The counter is the second dword of the index's statistics block.
    const size_t at = table.realIndexes[i].statsOffset + 4;
    if (at + 4 > page.size())
      return Status::error(ErrorCode::Unsupported,
                           m.where_ + ": index statistics continue past the definition's first page");
    m.counterOffsets_.push_back(at);
    // Little-endian: the bytes 05 01 00 00 give 261.
    m.counts_.push_back(uint32_t(page[at]) | uint32_t(page[at + 1]) << 8 | uint32_t(page[at + 2]) << 16 |
                        uint32_t(page[at + 3]) << 24);
  }
  return m;
}

Status IndexMaintainer::checkWritable() const {
  for (const IndexDescription& index : indexes_) {
    if (!index.encodable.isOk())
      return Status::error(index.encodable.code(),
                           where(index) + ": cannot be kept exactly as Access keeps it, so the table is read-only: " +
                               index.encodable.message());
    // Without this test treeFor would hand page 0 to the tree as its root.
    if (index.rootPage == 0) return Status::error(ErrorCode::Corrupt, where(index) + ": has no root page");
  }
  return Status::ok();
}

// Each call starts again from the root page recorded by open. Nothing here updates that number, so
// changes to a tree have to leave its root on the same page.
IndexTree IndexMaintainer::treeFor(const IndexDescription& index) const {
  return IndexTree(*layout_, *store_, IndexPageOwner{definitionPage_, index.number, index.usageMap}, index.rootPage,
                   where(index));
}

Result<std::vector<RowId>> IndexMaintainer::rowsWithKey(uint32_t number, std::span<const uint8_t> key,
                                                        size_t limit) const {
  for (const IndexDescription& index : indexes_) {
    if (index.number != number) continue;
    auto pointers = treeFor(index).rowsWithKey(key, limit);
    if (!pointers) return pointers.status();
    std::vector<RowId> rows;
    for (const Bytes& p : *pointers) {
      if (p.size() != 4)
        return Status::error(ErrorCode::Corrupt, where(index) + ": an entry's row pointer is cut short");
      // Undoes appendRowPointer: the bytes 00 01 2C 05 name page 300, slot 5.
      rows.push_back(RowId{uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2], p[3]});
    }
    return rows;
  }
  return Status::error(ErrorCode::NotFound, where_ + ": has no index #" + std::to_string(number));
}

Result<Bytes> IndexMaintainer::rowPointer(RowId id) const {
  // appendRowPointer keeps only three bytes of the page and the slot is cast to one byte, so a
  // larger number would silently name a different row.
  if (id.page == 0 || id.page > 0xFFFFFF || id.slot > 0xFF)
    return Status::error(ErrorCode::InvalidArgument, where_ + ": " + rowName(id) + " cannot be named in an index");
  Bytes out;
  appendRowPointer(id.page, static_cast<uint8_t>(id.slot), out);
  return out;
}

// A row too short to reach the column counts as lacking the value, just like a NULL.
Status IndexMaintainer::valueRules(const IndexDescription& index, std::span<const Value> row) const {
  if (!index.required) return Status::ok();
  for (size_t i = 0; i < index.columnPositions.size(); ++i) {
    const size_t at = index.columnPositions[i];
    if (at >= row.size() || isNull(row[at]))
      return Status::error(ErrorCode::InvalidArgument,
                           where(index) + ": column '" + index.keyColumns[i].name + "' needs a value" +
                               (index.primaryKey ? " (primary key)" : " (required by the index)"));
  }
  return Status::ok();
}

// The empty old row is what tells updateRow that this is an insertion; the id is passed twice
// because both ids are validated there.
Status IndexMaintainer::insertRow(std::span<const Value> row, RowId id) { return updateRow({}, id, row, id); }

Status IndexMaintainer::deleteRow(std::span<const Value> row, RowId id) {
  MDB_TRY(checkWritable());
  auto pointer = rowPointer(id);
  if (!pointer) return pointer.status();
  // Removals are gathered for all indexes first, so an entry missing from the last index is
  // reported while the first is still unchanged.
  std::vector<std::pair<size_t, Bytes>> removals;
  for (size_t i = 0; i < indexes_.size(); ++i) {
    const IndexDescription& index = indexes_[i];
    auto key = index.keyFor(row);
    if (!key) return withWhere(where(index), key.status());
    // An ignore-nulls index keeps nothing for this row, so there is nothing to look for.
    if (!key->has_value()) continue;
    Bytes entry = std::move(**key);
    entry.insert(entry.end(), pointer->begin(), pointer->end());
    IndexTree tree = treeFor(index);
    auto present = tree.contains(entry);
    if (!present) return present.status();
    if (!*present)
      return Status::error(ErrorCode::NotFound, where(index) + ": has no entry for " + rowName(id) +
                                                    " with the row's key; the index does not match the table");
    removals.emplace_back(i, std::move(entry));
  }
  for (const auto& [i, entry] : removals) MDB_TRY(treeFor(indexes_[i]).remove(entry));
  return Status::ok();
}

Status IndexMaintainer::updateRow(std::span<const Value> oldRow, RowId oldId, std::span<const Value> newRow,
                                  RowId newId) {
  MDB_TRY(checkWritable());
  const bool inserting = oldRow.empty();
  auto oldPointer = rowPointer(oldId);
  if (!oldPointer) return oldPointer.status();
  auto newPointer = rowPointer(newId);
  if (!newPointer) return newPointer.status();

  struct Change {
    size_t index = 0;
    std::optional<Bytes> remove, add;
    bool newKey = false;
  };
  std::vector<Change> changes;
  for (size_t i = 0; i < indexes_.size(); ++i) {
    const IndexDescription& index = indexes_[i];
    Change change;
    change.index = i;
    std::optional<Bytes> oldKey;
    if (!inserting) {
      auto key = index.keyFor(oldRow);
      if (!key) return withWhere(where(index), key.status());
      oldKey = std::move(*key);
    }
    // Checked before the key is built and before the unchanged-key shortcut, so a missing required
    // value is refused even when the key stays the same.
    MDB_TRY(valueRules(index, newRow));
    auto newKey = index.keyFor(newRow);
    if (!newKey) return withWhere(where(index), newKey.status());
    // Both parts must match: a row that moved with the same key still needs a new entry, because
    // the pointer bytes change. Two absent keys also compare equal.
    if (!inserting && oldKey == *newKey && oldId == newId) continue;  // the index does not see this change

    IndexTree tree = treeFor(index);
    // Removal and addition are decided separately. In an ignore-nulls index, a row going from all
    // NULL to a value only adds an entry, and the opposite change only removes one.
    if (oldKey) {
      Bytes entry = *oldKey;
      entry.insert(entry.end(), oldPointer->begin(), oldPointer->end());
      auto present = tree.contains(entry);
      if (!present) return present.status();
      if (!*present)
        return Status::error(ErrorCode::NotFound, where(index) + ": has no entry for " + rowName(oldId) +
                                                      " with the row's old key; the index does not match the table");
      change.remove = std::move(entry);
    }
    if (newKey->has_value()) {
      // Three rows are enough to show whether another one holds this key, since the row's own old
      // entry takes up just one of the places.
      const Bytes& key = **newKey;
      // Entries of other rows with this key (the row's own old entry does not count).
      auto rows = tree.rowsWithKey(key, 3);
      if (!rows) return rows.status();
      // If the key changed, the old entry lies under another key and cannot be in this list. If
      // only the id changed, it is dropped here so the row does not clash with itself.
      if (oldKey && *oldKey == key) std::erase(*rows, *oldPointer);
      if (contains(*rows, *newPointer))
        return Status::error(ErrorCode::Corrupt, where(index) + ": already has an entry for " + rowName(newId));
      // Several rows whose key columns are all NULL never clash, as in Access.
      if (index.unique && !rows->empty() && !index.allKeyColumnsNull(newRow))
        return Status::error(ErrorCode::InvalidArgument,
                             where(index) + ": another row already has this value and the index allows no duplicates");
      Bytes entry = key;
      entry.insert(entry.end(), newPointer->begin(), newPointer->end());
      // Tested in this phase because a refusal during the changes below would leave some trees
      // already altered.
      if (entry.size() > tree.maxEntrySize())
        return Status::error(ErrorCode::Refused, where(index) + ": the key is too long for an index page");
      change.add = std::move(entry);
      change.newKey = rows->empty();
    }
    if (change.remove || change.add) changes.push_back(std::move(change));
  }

  // Everything checked: now change the trees. A failure from here on is the store's (I/O) and the
  // caller's transaction must be rolled back.
  for (const Change& change : changes) {
    // The stored index is a position in indexes_, which is also the subscript of its counter.
    IndexTree tree = treeFor(indexes_[change.index]);
    // The old entry goes first. A row with key K moving from 5:1 to 7:0 removes K 00 00 05 01 and
    // then adds K 00 00 07 00.
    if (change.remove) MDB_TRY(tree.remove(*change.remove));
    if (change.add) {
      MDB_TRY(tree.insert(*change.add));
      // Raised only after the insertion succeeded; the flag tells the caller that the definition
      // page has counters to store.
      if (change.newKey) {
        ++counts_[change.index];
        countersChanged_ = true;
      }
    }
  }
  return Status::ok();
}

// Overwrites just the four bytes of each counter, so the buffer must already hold the definition's
// first page. It writes all counters, whether or not countersChanged_ is set.
Status IndexMaintainer::storeCounters(std::span<uint8_t> page) const {
  for (size_t i = 0; i < counts_.size(); ++i) {
    const size_t at = counterOffsets_[i];
    if (at + 4 > page.size())
      return Status::error(ErrorCode::InvalidArgument, where_ + ": the definition page is too short for the counters");
    // Low byte first, matching how open reads them.
    for (int b = 0; b < 4; ++b) page[at + b] = static_cast<uint8_t>(counts_[i] >> (8 * b));
  }
  return Status::ok();
}

}  // namespace mdb::index
