#include "mdb/write/transaction_view.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "mdb/internal/page_channel.h"

namespace mdb::write {

TransactionView::TransactionView(PageTransaction& pages) : pages_(pages), name_(pages.file().name()) {}

Result<uint64_t> TransactionView::size() {
  return static_cast<uint64_t>(pages_.pageCount()) * pages_.layout().pageSize;
}

Status TransactionView::read(uint64_t offset, std::span<uint8_t> out) {
  const uint64_t pageSize = pages_.layout().pageSize;
  const uint64_t end = static_cast<uint64_t>(pages_.pageCount()) * pageSize;
  if (offset > end || out.size() > end - offset)
    return Status::error(ErrorCode::Io, name_ + ": read past the end of the file at offset " + std::to_string(offset));
  // Runs of whole pages past the header page, as the reader's scans ask for them: one read per
  // run of unchanged pages. Single pages go through the transaction's cache.
  if (offset > 0 && offset % pageSize == 0 && out.size() % pageSize == 0 && out.size() > pageSize)
    return pages_.readPages(static_cast<uint32_t>(offset / pageSize), static_cast<uint32_t>(out.size() / pageSize),
                            out);
  size_t done = 0;
  while (done < out.size()) {
    const uint64_t at = offset + done;
    const uint32_t page = static_cast<uint32_t>(at / pageSize);
    const size_t within = static_cast<size_t>(at % pageSize);
    const size_t n = std::min<size_t>(out.size() - done, pageSize - within);
    if (page == 0) {
      // Page 0 is never changed by a transaction; the file's own bytes are the truth (and are
      // kept masked, as the reader expects them).
      MDB_TRY(pages_.file().read(at, out.subspan(done, n)));
    } else {
      auto bytes = pages_.read(page);
      if (!bytes) return bytes.status();
      std::memcpy(out.data() + done, (*bytes)->data() + within, n);
    }
    done += n;
  }
  return Status::ok();
}

Status TransactionView::write(uint64_t, std::span<const uint8_t>) {
  return Status::error(ErrorCode::Refused, name_ + ": a transaction's view is read-only");
}

Status TransactionView::resize(uint64_t) {
  return Status::error(ErrorCode::Refused, name_ + ": a transaction's view is read-only");
}

Status TransactionView::flush() { return Status::ok(); }

Result<internal::TableDefinition> readTableDefinition(PageTransaction& pages, const internal::CodePageText* jet3Text,
                                                      uint32_t page, const std::string& tableName) {
  auto channel = pages.channel();
  if (!channel) return channel.status();
  return internal::TableDefinition::read(**channel, jet3Text, page, tableName);
}

}  // namespace mdb::write
