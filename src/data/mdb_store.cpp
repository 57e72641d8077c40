#include "data/mdb_store.h"

#include <filesystem>

#include "mdb/database.h"

namespace data {

MdbStore::MdbStore(std::string path, std::unique_ptr<mdb::Database> database)
    : path_(std::move(path)), database_(std::move(database)) {}

MdbStore::~MdbStore() = default;

Result<std::shared_ptr<MdbStore>> MdbStore::open(const std::string& path) {
  auto database = mdb::Database::open(path, mdb::Database::Mode::ReadOnly);
  if (!database) {
    const std::string& why = database.status().message();
    // The engine's messages name the file already; make sure every message does.
    std::string message = why.find(path) == std::string::npos ? path + ": " + why : why;
    return Status::error(database.status().code(), message);
  }
  return std::shared_ptr<MdbStore>(new MdbStore(path, std::move(*database)));
}

Result<RowSet> MdbStore::select(const Query& query) {
  auto table = database_->table(query.table);
  if (!table) return table.status();
  mdb::ReadRequest request;
  request.columns = query.columns;
  for (const Condition& c : query.where) request.where.push_back({c.field, c.value});
  auto rows = table->read(request);
  if (!rows) return rows.status();
  RowSet result;
  if (query.columns.empty()) {
    for (const mdb::ColumnInfo& column : table->columns()) result.columns.push_back(column.name);
  } else {
    result.columns = query.columns;
  }
  result.rows.reserve(rows->size());
  for (mdb::Row& row : *rows) result.rows.push_back({RowId{row.id.page, row.id.slot}, std::move(row.values)});
  return result;
}

Result<mdb::ColumnType> MdbStore::fieldType(const std::string& tableName, const std::string& field) {
  auto table = database_->table(tableName);
  if (!table) return table.status();
  int index = table->columnIndex(field);
  if (index < 0) {
    return Status::error(mdb::ErrorCode::NotFound,
                         path_ + ": الحقل " + tableName + "." + field + " غير موجود (no such field)");
  }
  return table->columns()[static_cast<size_t>(index)].type;
}

Status MdbStore::notWritable() const {
  return Status::error(mdb::ErrorCode::Unsupported,
                       path_ + ": الكتابة في هذا الملف غير متاحة بعد في هذا الإصدار؛ لم يتغير شيء "
                               "(.mdb files are not yet writable)");
}

Result<RowId> MdbStore::append(const std::string&, const std::vector<Field>&) { return notWritable(); }
Status MdbStore::update(const std::string&, RowId, const std::vector<Field>&) { return notWritable(); }
Status MdbStore::remove(const std::string&, RowId) { return notWritable(); }
Status MdbStore::begin() { return notWritable(); }
Status MdbStore::commit() { return notWritable(); }
Status MdbStore::rollback() { return Status::ok(); }  // nothing was written

Result<std::shared_ptr<Store>> MdbStoreOpener::open(const std::string& path) {
  auto store = MdbStore::open(path);
  if (!store) return store.status();
  return std::shared_ptr<Store>(std::move(*store));
}

bool MdbStoreOpener::fileExists(const std::string& path) const {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace data
