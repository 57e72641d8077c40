/*
 * Keeps a whole file image in one byte vector, so reads and writes are bounds-checked copies and
 * growth is a vector resize; a refused call leaves the bytes unchanged.
 */
#include "mdb/file_backend.h"

#include <cstring>

namespace mdb {

Status MemoryFileBackend::read(uint64_t offset, std::span<uint8_t> out) {
  // Testing the offset first keeps the subtraction from wrapping. With 100 bytes held, 8 bytes at
  // offset 96 fail (8 > 4), while an empty read at offset 100 succeeds.
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset)
    return Status::error(ErrorCode::Io, ErrorKind::Damaged,
                         name_ + ": read past the end of the file at offset " + std::to_string(offset));
  // An empty read or write copies nothing: memcpy may not be handed an empty vector's null data.
  if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return Status::ok();
}

Status MemoryFileBackend::write(uint64_t offset, std::span<const uint8_t> bytes) {
  if (!writable_) return Status::error(ErrorCode::Refused, name_ + ": opened read-only");
  if (offset + bytes.size() > kMaxJetFileSize)
    return Status::error(ErrorCode::Refused, name_ + ": write would pass the 2 GiB limit of the format");
  // Growing fills any gap with zeros: 4 bytes written at 16 into a 10-byte image make it 20 long.
  if (offset + bytes.size() > bytes_.size()) bytes_.resize(offset + bytes.size());
  if (!bytes.empty()) std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
  return Status::ok();
}

Status MemoryFileBackend::resize(uint64_t newSize) {
  if (!writable_) return Status::error(ErrorCode::Refused, name_ + ": opened read-only");
  if (newSize > kMaxJetFileSize)
    return Status::error(ErrorCode::Refused, name_ + ": size would pass the 2 GiB limit of the format");
  bytes_.resize(newSize);
  return Status::ok();
}

}  // namespace mdb
