// The public DatabaseWriter hands every call to its DatabaseWriterImpl; callers pay one pointer
// hop for compiling without the writer's internals.
#include "mdb/database_writer.h"

#include "mdb/write/database_writer_impl.h"

namespace mdb::write {

// Forwards each public call unchanged, so values, errors and refusals reach the caller just as the
// implementation gave them. Both factories pass through wrap, which turns an opened implementation
// into the public object that owns it. The forwarding methods dereference impl_ without a check,
// so a writer must be built around a live implementation. implOf leads back from the public object
// to the engine's view.
DatabaseWriter::DatabaseWriter(std::unique_ptr<DatabaseWriterImpl> impl) : impl_(std::move(impl)) {}

// Defined here because unique_ptr needs the complete DatabaseWriterImpl type to delete it, and
// this file includes that type.
DatabaseWriter::~DatabaseWriter() = default;

// A failed open passes on its status and creates no writer; on success the implementation is moved
// out of the Result.
Result<std::unique_ptr<DatabaseWriter>> DatabaseWriter::wrap(Result<std::unique_ptr<DatabaseWriterImpl>> opened) {
  if (!opened) return opened.status();
  return std::unique_ptr<DatabaseWriter>(new DatabaseWriter(std::move(*opened)));
}

Result<std::unique_ptr<DatabaseWriter>> DatabaseWriter::open(const std::string& path, FileSystem& files) {
  return wrap(DatabaseWriterImpl::open(path, files));
}

Result<std::unique_ptr<DatabaseWriter>> DatabaseWriter::overBackend(FileBackend& file) {
  return wrap(DatabaseWriterImpl::overBackend(file));
}

// The reference points into the writer, so it must not be used after the writer is destroyed.
DatabaseWriterImpl& implOf(DatabaseWriter& writer) { return *writer.impl_; }

const std::string& DatabaseWriter::fileName() const { return impl_->fileName(); }
const RecoveryOutcome& DatabaseWriter::recovery() const { return impl_->recovery(); }

Result<std::vector<std::string>> DatabaseWriter::tableNames() { return impl_->tableNames(); }
Result<std::vector<WritableColumn>> DatabaseWriter::columns(std::string_view table) { return impl_->columns(table); }
Result<std::vector<std::vector<Value>>> DatabaseWriter::rows(std::string_view table) { return impl_->rows(table); }

Result<int32_t> DatabaseWriter::insert(std::string_view table, const FieldValues& values) {
  return impl_->insert(table, values);
}
Result<size_t> DatabaseWriter::update(std::string_view table, const std::vector<Condition>& where,
                                      const FieldValues& set) {
  return impl_->update(table, where, set);
}
Result<size_t> DatabaseWriter::remove(std::string_view table, const std::vector<Condition>& where) {
  return impl_->remove(table, where);
}

Result<RowId> DatabaseWriter::insertRow(std::string_view table, const FieldValues& values) {
  return impl_->insertRow(table, values);
}
Status DatabaseWriter::updateRow(std::string_view table, RowId row, const FieldValues& set) {
  return impl_->updateRow(table, row, set);
}
Status DatabaseWriter::removeRow(std::string_view table, RowId row) { return impl_->removeRow(table, row); }

Status DatabaseWriter::commit() { return impl_->commit(); }
void DatabaseWriter::rollback() { impl_->rollback(); }

// Ownership of the returned backend passes to the caller.
std::unique_ptr<FileBackend> DatabaseWriter::uncommittedView() { return impl_->uncommittedView(); }

}  // namespace mdb::write
