/*
 * Keeps each table as a vector of row slots and answers the Store calls straight from it. A write
 * finds its table, converts the fields it was given, passes countWrite and only then touches the
 * slots, so a failure on the way leaves the rows as they were. Writes go directly into tables_, so
 * a select inside a transaction sees them; begin sets a full copy aside, which commit drops and
 * rollback puts back. The opener at the end maps paths to shared stores under a mutex.
 */
#include "data/memory_store.h"

#include "data/value_conversion.h"

namespace data {
namespace {

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. "é" is C3
// A9: C3 counts, A9 does not, so the result is 1 where size() gives 2.
size_t codePoints(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

Status notFound(const std::string& path, mdb::ErrorKind kind, const std::string& what) {
  return Status::error(mdb::ErrorCode::NotFound, kind, path + ": no " + what).withFile(path);
}

// Row ids number the slots: the high half in `page`, the low half in `slot`.
RowId idOf(size_t index) { return RowId{static_cast<uint32_t>(index >> 16), static_cast<uint16_t>(index & 0xFFFF)}; }
// Inverse of idOf: page 1, slot 2 gives 65536 + 2 = 65538. The result may lie past the end or on a
// deleted row, so callers check both before using it.
size_t indexOf(RowId id) { return (static_cast<size_t>(id.page) << 16) | id.slot; }

}  // namespace

MemoryStore::MemoryStore(std::string path) : path_(std::move(path)) {}

// Folds ASCII letters only; other bytes stay as they are, so names that differ in the case of a
// non-ASCII letter are different tables.
std::string MemoryStore::keyOf(const std::string& name) {
  std::string key = name;
  for (char& c : key) c = mdb::asciiLower(c);
  return key;
}

// Returns -1 when no column matches, which is why the result is signed; callers test it before
// casting to size_t. With duplicate names the first column wins.
long MemoryStore::columnOf(const Table& t, const std::string& name) {
  for (size_t c = 0; c < t.columns.size(); ++c)
    if (mdb::sameName(t.columns[c].name, name)) return static_cast<long>(c);
  return -1;
}

void MemoryStore::addTable(const std::string& name, std::vector<ColumnSpec> columns) {
  Table t;
  t.columns = std::move(columns);
  tables_[keyOf(name)] = std::move(t);
}

bool MemoryStore::hasTable(const std::string& name) const { return tables_.count(keyOf(name)) != 0; }

void MemoryStore::failWriteNumber(int n) { failAt_ = n; }

void MemoryStore::failSelectsOf(std::string table) { failingSelectTable_ = std::move(table); }

// The pointer leads into tables_, so it must not be kept across a rollback, which replaces the
// whole map.
Result<MemoryStore::Table*> MemoryStore::table(const std::string& name) {
  auto it = tables_.find(keyOf(name));
  if (it == tables_.end()) return notFound(path_, mdb::ErrorKind::TableMissing, "table " + name);
  return &it->second;
}

// Called after the arguments have been checked and before anything changes, so a rejected write
// does not use up a count. With failAt_ at 3, two writes pass (3 to 2, 2 to 1) and the third
// reaches 0 and fails. The counter then rests at 0, so later writes succeed again.
Status MemoryStore::countWrite() {
  if (failAt_ > 0 && --failAt_ == 0) {
    return Status::error(mdb::ErrorCode::Io, path_ + ": injected write failure").withFile(path_);
  }
  return Status::ok();
}

// Collects column index and converted value pairs without touching a row, so a bad second field
// cannot leave the first one written. On an error `out` may be partly filled and is to be
// discarded. A field named twice yields two pairs, and the later one wins when they are applied.
Status MemoryStore::convertFields(const Table& t, const std::string& table, const std::vector<Field>& fields,
                                  std::vector<std::pair<size_t, mdb::Value>>& out) const {
  for (const Field& f : fields) {
    long at = columnOf(t, f.name);
    if (at < 0) return notFound(path_, mdb::ErrorKind::FieldMissing, "column " + table + "." + f.name);
    const size_t c = static_cast<size_t>(at);
    const ColumnSpec& layoutSpec = t.columns[c];
    auto converted = convertForField(f.value, layoutSpec.type, f.name);
    if (!converted) return converted.status().rephrased(path_ + ": " + converted.status().message()).withFile(path_);
    // The length is checked on the converted value, since that is what gets stored; a number
    // turned into text is measured as text. Values that hold no string, such as null, skip the
    // check.
    if (const auto* text = std::get_if<std::string>(&*converted)) {
      if (layoutSpec.type == mdb::ColumnType::Text && codePoints(*text) > static_cast<size_t>(layoutSpec.maxLength)) {
        return Status::error(mdb::ErrorCode::InvalidArgument, path_ + ": text too long for " + table + "." + f.name)
            .withFile(path_);
      }
    }
    out.emplace_back(c, std::move(*converted));
  }
  return Status::ok();
}

Result<RowSet> MemoryStore::select(const Query& query) {
  // Tested before the table lookup, so the injected error also comes for a table that does not
  // exist.
  if (!failingSelectTable_.empty() && mdb::sameName(query.table, failingSelectTable_)) {
    return Status::error(mdb::ErrorCode::Io, path_ + ": injected read failure of table " + query.table).withFile(path_);
  }
  auto t = table(query.table);
  if (!t) return t.status();
  const Table& tab = **t;
  auto columnIndex = [&](const std::string& name) { return columnOf(tab, name); };
  // Condition columns are resolved once, before the row loop, so an unknown field is an error even
  // when the table has no rows. Entry k belongs to query.where[k].
  std::vector<size_t> conditionColumns;
  for (const Condition& cond : query.where) {
    long c = columnIndex(cond.field);
    if (c < 0) return notFound(path_, mdb::ErrorKind::FieldMissing, "column " + query.table + "." + cond.field);
    conditionColumns.push_back(static_cast<size_t>(c));
  }
  std::vector<size_t> anyOfColumns;
  for (const AnyOf& cond : query.whereAnyOf) {
    long c = columnIndex(cond.field);
    if (c < 0) return notFound(path_, mdb::ErrorKind::FieldMissing, "column " + query.table + "." + cond.field);
    anyOfColumns.push_back(static_cast<size_t>(c));
  }
  RowSet result;
  std::vector<size_t> projection;
  if (query.columns.empty()) {
    for (size_t c = 0; c < tab.columns.size(); ++c) {
      projection.push_back(c);
      result.columns.push_back(tab.columns[c].name);
    }
  } else {
    // Asked-for columns keep the order and spelling of the query, not those of the table; a name
    // listed twice comes back twice.
    for (const std::string& name : query.columns) {
      long c = columnIndex(name);
      if (c < 0) return notFound(path_, mdb::ErrorKind::FieldMissing, "column " + query.table + "." + name);
      projection.push_back(static_cast<size_t>(c));
      result.columns.push_back(name);
    }
  }
  for (size_t i = 0; i < tab.slots.size(); ++i) {
    const auto& row = tab.slots[i];
    if (!row) continue;
    bool match = true;
    for (size_t k = 0; k < query.where.size() && match; ++k) {
      size_t c = conditionColumns[k];
      match = conditionMatches((*row)[c], query.where[k].value);
    }
    // Every list must match, but one value in a list is enough. Because match starts as false
    // here, an empty value list matches no row.
    for (size_t k = 0; k < query.whereAnyOf.size() && match; ++k) {
      size_t c = anyOfColumns[k];
      match = false;
      for (const mdb::Value& value : query.whereAnyOf[k].values) {
        if (conditionMatches((*row)[c], value)) {
          match = true;
          break;
        }
      }
    }
    if (!match) continue;
    // The id comes from the slot position, not from the position in the result: if slot 0 is
    // deleted, the first row returned has the id of slot 1.
    StoredRow out{idOf(i), {}};
    for (size_t c : projection) out.values.push_back((*row)[c]);
    result.rows.push_back(std::move(out));
  }
  return result;
}

Result<mdb::ColumnType> MemoryStore::fieldType(const std::string& tableName, const std::string& field) {
  auto t = table(tableName);
  if (!t) return t.status();
  if (long c = columnOf(**t, field); c >= 0) return (*t)->columns[static_cast<size_t>(c)].type;
  return notFound(path_, mdb::ErrorKind::FieldMissing, "column " + tableName + "." + field);
}

// Memory holds any text, as a Jet 4 file does.
Result<std::optional<char32_t>> MemoryStore::unstorableCharacter(const std::string&) {
  return std::optional<char32_t>();
}

Result<RowId> MemoryStore::append(const std::string& tableName, const std::vector<Field>& fields) {
  auto t = table(tableName);
  if (!t) return t.status();
  Table& tab = **t;
  std::vector<std::pair<size_t, mdb::Value>> values;
  MDB_TRY(convertFields(tab, tableName, fields, values));
  MDB_TRY(countWrite());
  auto row = std::make_unique<std::vector<mdb::Value>>();
  // Defaults fill the whole row first, so every row has one value per column and the indexes from
  // convertFields are valid in it.
  for (const ColumnSpec& c : tab.columns) row->push_back(c.defaultValue);
  for (auto& [c, v] : values) (*row)[c] = std::move(v);
  tab.slots.push_back(std::move(row));
  ++writes_;
  return idOf(tab.slots.size() - 1);
}

Status MemoryStore::update(const std::string& tableName, RowId id, const std::vector<Field>& fields) {
  auto t = table(tableName);
  if (!t) return t.status();
  Table& tab = **t;
  size_t index = indexOf(id);
  if (index >= tab.slots.size() || !tab.slots[index])
    return notFound(path_, mdb::ErrorKind::Other, "such row in " + tableName);
  std::vector<std::pair<size_t, mdb::Value>> values;
  MDB_TRY(convertFields(tab, tableName, fields, values));
  MDB_TRY(countWrite());
  // Columns that were not named keep their values; defaults play no part in an update.
  for (auto& [c, v] : values) (*tab.slots[index])[c] = std::move(v);
  ++writes_;
  return Status::ok();
}

Status MemoryStore::remove(const std::string& tableName, RowId id) {
  auto t = table(tableName);
  if (!t) return t.status();
  Table& tab = **t;
  size_t index = indexOf(id);
  if (index >= tab.slots.size() || !tab.slots[index])
    return notFound(path_, mdb::ErrorKind::Other, "such row in " + tableName);
  MDB_TRY(countWrite());
  // The slot is emptied, not erased from the vector: erasing would shift the later rows and make
  // their ids point at the wrong ones. Removing the same row again gives NotFound.
  tab.slots[index].reset();
  ++writes_;
  return Status::ok();
}

// Rows are held by unique_ptr, so the map cannot simply be copied; each row is cloned. Null slots
// are copied too, so row ids mean the same after a rollback.
MemoryStore::Tables MemoryStore::copyOf(const Tables& tables) {
  Tables copy;
  for (const auto& [key, t] : tables) {
    Table& c = copy[key];
    c.columns = t.columns;
    for (const auto& row : t.slots) c.slots.push_back(row ? std::make_unique<std::vector<mdb::Value>>(*row) : nullptr);
  }
  return copy;
}

// There is one snapshot, so transactions do not nest; a second begin is refused and leaves the
// open one intact.
Status MemoryStore::begin() {
  if (snapshot_) return Status::error(mdb::ErrorCode::Refused, path_ + ": transaction already open");
  snapshot_ = std::make_unique<Tables>(copyOf(tables_));
  return Status::ok();
}

Status MemoryStore::commit() {
  if (!snapshot_) return Status::error(mdb::ErrorCode::Refused, path_ + ": no transaction to commit");
  snapshot_.reset();
  return Status::ok();
}

Status MemoryStore::rollback() {
  if (!snapshot_) return Status::error(mdb::ErrorCode::Refused, path_ + ": no transaction to roll back");
  // Only the tables go back. writes_ and the failAt_ countdown keep their values.
  tables_ = std::move(*snapshot_);
  snapshot_.reset();
  return Status::ok();
}

// A store replaced here lives on for whoever still holds a pointer to it; only later lookups get
// the new one.
std::shared_ptr<MemoryStore> MemoryStoreOpener::create(const std::string& path) {
  const std::lock_guard<std::mutex> lock(mutex_);
  auto store = std::make_shared<MemoryStore>(path);
  stores_[path] = store;
  return store;
}

// The key is the store's own path, so `store` must not be null.
void MemoryStoreOpener::put(std::shared_ptr<MemoryStore> store) {
  const std::lock_guard<std::mutex> lock(mutex_);
  stores_[store->path()] = std::move(store);
}

void MemoryStoreOpener::erase(const std::string& path) {
  const std::lock_guard<std::mutex> lock(mutex_);
  stores_.erase(path);
}

std::shared_ptr<MemoryStore> MemoryStoreOpener::find(const std::string& path) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  auto it = stores_.find(path);
  return it == stores_.end() ? nullptr : it->second;
}

int MemoryStoreOpener::openCount(const std::string& path) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  auto it = opens_.find(path);
  return it == opens_.end() ? 0 : it->second;
}

// The attempt is counted before the lookup so that failed opens count too. The lock covers the
// maps only, not later calls on the shared store.
Result<std::shared_ptr<Store>> MemoryStoreOpener::open(const std::string& path) {
  const std::lock_guard<std::mutex> lock(mutex_);
  ++opens_[path];
  auto it = stores_.find(path);
  if (it == stores_.end()) {
    return Status::error(mdb::ErrorCode::NotFound, mdb::ErrorKind::FileMissing, path + ": file not found")
        .withFile(path);
  }
  return std::shared_ptr<Store>(it->second);
}

bool MemoryStoreOpener::fileExists(const std::string& path) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return stores_.count(path) != 0;
}

}  // namespace data
