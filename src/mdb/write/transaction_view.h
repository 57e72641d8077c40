// The file as a transaction sees it: pages it changed read as changed, pages it allocated exist.
//
// The reader works on a FileBackend; handing it this view lets a caller run the reader's fast
// filtered reads inside an open transaction and see its own uncommitted rows, which one user
// action needs (a serial counted after a row of the same click was appended).
#pragma once

#include <string>

#include "mdb/file_backend.h"
#include "mdb/internal/table_definition.h"
#include "mdb/write/page_transaction.h"

namespace mdb::write {

class TransactionView final : public FileBackend {
 public:
  explicit TransactionView(PageTransaction& pages);

  const std::string& name() const override { return name_; }
  bool writable() const override { return false; }
  Result<uint64_t> size() override;
  Status read(uint64_t offset, std::span<uint8_t> out) override;
  Status write(uint64_t offset, std::span<const uint8_t> bytes) override;
  Status resize(uint64_t newSize) override;
  Status flush() override;

 private:
  PageTransaction& pages_;
  std::string name_;
};

// A table's definition as this transaction sees it, decoded by the reader's own code over this
// view. Jet 3 names are decoded with jet3Text.
Result<internal::TableDefinition> readTableDefinition(PageTransaction& pages, const internal::CodePageText* jet3Text,
                                                      uint32_t page, const std::string& tableName);

}  // namespace mdb::write
