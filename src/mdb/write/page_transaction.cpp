#include "mdb/write/page_transaction.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "mdb/internal/page_channel.h"
#include "mdb/write/transaction_view.h"

namespace mdb::write {

namespace {
// Reading a large table once should not keep the whole file in memory.
constexpr size_t kCleanCacheLimit = 8192;
}  // namespace

PageTransaction::PageTransaction(FileBackend& file, const JetFormat& layout) : file_(file), layout_(layout) {
  sizeStatus_ = loadFileSize();
}

PageTransaction::~PageTransaction() = default;

Result<const internal::PageChannel*> PageTransaction::channel() {
  if (!channel_) {
    auto opened = internal::PageChannel::open(std::make_unique<TransactionView>(*this));
    if (!opened) return opened.status();
    channel_ = std::move(*opened);
  }
  return channel_.get();
}

// Kept in sizeStatus_: without a known size the first allocated page would be numbered 0, the
// header page, and a commit would write over it.
Status PageTransaction::loadFileSize() {
  filePages_ = 0;
  pageCount_ = 0;
  auto size = file_.size();
  if (!size)
    return Status::error(size.status().code(), file_.name() +
                                                   ": the file's size cannot be read, so nothing "
                                                   "is written (" +
                                                   size.status().message() + ")");
  filePages_ = static_cast<uint32_t>(*size / layout_.pageSize);
  pageCount_ = filePages_;
  if (filePages_ == 0)
    return Status::error(ErrorCode::Corrupt, file_.name() + ": the file has no whole page, so nothing is written");
  return Status::ok();
}

Result<const std::vector<uint8_t>*> PageTransaction::read(uint32_t page) {
  if (auto it = dirty_.find(page); it != dirty_.end()) return &it->second.bytes;
  if (auto it = clean_.find(page); it != clean_.end()) return &it->second;
  if (page >= filePages_)
    return Status::error(ErrorCode::Corrupt,
                         file_.name() + ": page " + std::to_string(page) + " lies past the end of the file");
  if (clean_.size() >= kCleanCacheLimit) clean_.clear();
  std::vector<uint8_t> bytes(layout_.pageSize);
  MDB_TRY(file_.read(uint64_t{page} * layout_.pageSize, bytes));
  auto [it, inserted] = clean_.emplace(page, std::move(bytes));
  return &it->second;
}

Status PageTransaction::readPages(uint32_t first, uint32_t count, std::span<uint8_t> out) {
  const size_t pageSize = layout_.pageSize;
  if (out.size() != size_t{count} * pageSize)
    return Status::error(ErrorCode::InvalidArgument, file_.name() + ": a read of " + std::to_string(count) +
                                                         " pages was given room for " + std::to_string(out.size()) +
                                                         " bytes");
  if (count > pageCount_ || first > pageCount_ - count)
    return Status::error(ErrorCode::Corrupt, file_.name() + ": pages " + std::to_string(first) + "+" +
                                                 std::to_string(count) + " lie past the end of the file");
  const uint32_t end = first + count;
  auto dirty = dirty_.lower_bound(first);
  uint32_t page = first;
  while (page < end) {
    if (dirty != dirty_.end() && dirty->first == page) {
      std::memcpy(out.data() + size_t{page - first} * pageSize, dirty->second.bytes.data(), pageSize);
      ++dirty;
      ++page;
      continue;
    }
    // A run of unchanged pages on disk, up to the next changed page. Every page past the file's
    // old end was allocated here and so is changed: the run never leaves the file.
    uint32_t runEnd = std::min(end, dirty != dirty_.end() ? dirty->first : end);
    if (runEnd > filePages_)
      return Status::error(ErrorCode::Corrupt, file_.name() + ": page " + std::to_string(std::max(page, filePages_)) +
                                                   " lies past the end of the file");
    MDB_TRY(file_.read(uint64_t{page} * pageSize,
                       out.subspan(size_t{page - first} * pageSize, size_t{runEnd - page} * pageSize)));
    page = runEnd;
  }
  return Status::ok();
}

Result<std::vector<uint8_t>*> PageTransaction::modify(uint32_t page, PageRole role) {
  if (failed_) return Status::error(ErrorCode::Refused, file_.name() + ": transaction already failed");
  if (page == 0)
    return Status::error(ErrorCode::Refused, file_.name() + ": the database header page is never rewritten");
  if (auto it = dirty_.find(page); it != dirty_.end()) {
    // A page keeps the earliest role it was given a slot for: rows before structures.
    it->second.role = std::min(it->second.role, role);
    return &it->second.bytes;
  }
  auto current = read(page);
  if (!current) return current.status();
  DirtyPage d{**current, role};
  clean_.erase(page);
  auto [it, inserted] = dirty_.emplace(page, std::move(d));
  return &it->second.bytes;
}

Result<uint32_t> PageTransaction::allocate(PageRole role) {
  if (failed_) return Status::error(ErrorCode::Refused, file_.name() + ": transaction already failed");
  if (!sizeStatus_.isOk()) return sizeStatus_;
  uint64_t limit = (uint64_t{1} << 31) / layout_.pageSize;
  if (pageCount_ + 1 >= limit)
    return Status::error(ErrorCode::Refused, file_.name() + ": the file would pass the format's size limit");
  uint32_t page = pageCount_++;
  dirty_.emplace(page, DirtyPage{std::vector<uint8_t>(layout_.pageSize, 0), role});
  return page;
}

Status PageTransaction::commit() {
  if (failed_) return Status::error(ErrorCode::Refused, file_.name() + ": transaction already failed");
  if (dirty_.empty()) return Status::ok();
  if (!sizeStatus_.isOk()) return sizeStatus_;
  // Order: by role, and new pages in ascending number inside a role so the file grows
  // without holes even if we stop half-way.
  std::vector<std::pair<uint32_t, DirtyPage*>> order;
  for (auto& [n, d] : dirty_) order.emplace_back(n, &d);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    if (a.second->role != b.second->role) return a.second->role < b.second->role;
    return a.first < b.first;
  });
  std::vector<PageImage> images;
  images.reserve(order.size());
  for (auto& [n, d] : order) images.push_back(PageImage{n, &d->bytes, n >= filePages_});

  Status st = journal_ ? journal_->beforeWrites(file_, images) : Status::ok();
  const bool journaled = journal_ && st.isOk();
  for (const PageImage& img : images) {
    if (!st.isOk()) break;
    if (img.number >= filePages_) {
      // Pages of later roles may be numbered below this one; extend with zero pages, which every
      // reader treats as unused, so the file never has a hole.
      auto size = file_.size();
      if (!size) {
        st = size.status();
        break;
      }
      uint64_t need = uint64_t{img.number} * layout_.pageSize;
      if (*size < need) st = file_.resize(need);
      if (!st.isOk()) break;
    }
    st = file_.write(uint64_t{img.number} * layout_.pageSize, *img.bytes);
  }
  if (st.isOk()) st = file_.flush();
  if (st.isOk() && journal_) st = journal_->afterFlush(file_);
  if (!st.isOk()) {
    failed_ = true;
    if (journaled) {
      Status undone = journal_->afterFailure(file_);
      if (!undone.isOk()) return st.rephrased(st.message() + "; " + undone.message());
    }
    return st;
  }
  // The written pages become the clean state.
  for (auto& [n, d] : dirty_) clean_[n] = std::move(d.bytes);
  dirty_.clear();
  filePages_ = pageCount_;
  ++commits_;
  return Status::ok();
}

void PageTransaction::rollback() {
  dirty_.clear();
  // Pages read during a failed commit may no longer match the disk: start over from the file.
  clean_.clear();
  failed_ = false;
  sizeStatus_ = loadFileSize();
  channel_.reset();
}

}  // namespace mdb::write
