/*
 * Refuses writes and resizes on a read-only backend or past the format's size limit before any
 * byte changes. The disk backend then hands over to its platform calls, while the memory backend
 * works on its own vector. The size kept from opening a disk file answers one size() call at most.
 */
#include "mdb/file_backend.h"

#include <cstring>

namespace mdb {

namespace {

Status pastTheLimit(const std::string& name, uint64_t end, const char* what) {
  // `end` is one past the last byte, so exactly 2^31 passes and 2^31 + 1 is refused.
  if (end <= kMaxJetFileSize) return Status::ok();
  return Status::error(ErrorCode::Refused, name + ": " + what + " would pass the 2 GiB limit of the format");
}

}  // namespace

Result<uint64_t> DiskFileBackend::size() {
  if (sizeAtOpen_) {
    const uint64_t size = *sizeAtOpen_;
    sizeAtOpen_.reset();
    return size;
  }
  return systemSize();
}

Status DiskFileBackend::write(uint64_t offset, std::span<const uint8_t> bytes) {
  if (mode_ != Mode::ReadWrite)
    return Status::error(ErrorCode::Refused, ErrorKind::ReadOnly, path_ + ": opened read-only");
  MDB_TRY(pastTheLimit(path_, offset + bytes.size(), "write"));
  sizeAtOpen_.reset();  // a write can grow the file
  return systemWrite(offset, bytes);
}

Status DiskFileBackend::resize(uint64_t newSize) {
  if (mode_ != Mode::ReadWrite)
    return Status::error(ErrorCode::Refused, ErrorKind::ReadOnly, path_ + ": opened read-only");
  MDB_TRY(pastTheLimit(path_, newSize, "size"));
  // Dropped before the call, so even a failed resize leaves no stale size.
  sizeAtOpen_.reset();
  return systemResize(newSize);
}

Status MemoryFileBackend::read(uint64_t offset, std::span<uint8_t> out) {
  // Subtracting cannot wrap, as offset is checked first: with 4096 bytes held, 100 at offset 4000
  // fail because 96 remain.
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset)
    return Status::error(ErrorCode::Io, ErrorKind::Damaged,
                         name_ + ": read past the end of the file at offset " + std::to_string(offset));
  // An empty read or write copies nothing: memcpy may not be handed an empty vector's null data.
  if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return Status::ok();
}

Status MemoryFileBackend::write(uint64_t offset, std::span<const uint8_t> bytes) {
  if (!writable_) return Status::error(ErrorCode::Refused, name_ + ": opened read-only");
  MDB_TRY(pastTheLimit(name_, offset + bytes.size(), "write"));
  // Any gap becomes zeros: 4 bytes at offset 20 of a 10-byte image make 24, with 10 to 19 zero.
  if (offset + bytes.size() > bytes_.size()) bytes_.resize(offset + bytes.size());
  if (!bytes.empty()) std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
  return Status::ok();
}

Status MemoryFileBackend::resize(uint64_t newSize) {
  if (!writable_) return Status::error(ErrorCode::Refused, name_ + ": opened read-only");
  MDB_TRY(pastTheLimit(name_, newSize, "size"));
  bytes_.resize(newSize);
  return Status::ok();
}

}  // namespace mdb
