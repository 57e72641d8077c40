// Bounds-checked little-endian readers over a span of bytes (a page, a row, a value).
// Every getter checks its range; callers that have already checked a range may use the
// unchecked forms in hot loops.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "mdb/internal/little_endian.h"
#include "mdb/internal/row_pointer.h"

namespace mdb::internal {

class ByteView {
 public:
  ByteView() = default;
  ByteView(const uint8_t* data, size_t size) : bytes_(data, size) {}
  explicit ByteView(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t size() const { return bytes_.size(); }
  const uint8_t* data() const { return bytes_.data(); }
  std::span<const uint8_t> span() const { return bytes_; }

  bool fits(size_t offset, size_t length) const { return offset <= bytes_.size() && length <= bytes_.size() - offset; }

  // A sub-range, or nullopt when it does not lie inside this view.
  std::optional<ByteView> slice(size_t offset, size_t length) const {
    if (!fits(offset, length)) return std::nullopt;
    return ByteView(bytes_.data() + offset, length);
  }

  std::optional<uint8_t> u8(size_t offset) const {
    if (!fits(offset, 1)) return std::nullopt;
    return bytes_[offset];
  }
  std::optional<uint16_t> u16(size_t offset) const {
    if (!fits(offset, 2)) return std::nullopt;
    return u16Unchecked(offset);
  }
  std::optional<uint32_t> u24(size_t offset) const {
    if (!fits(offset, 3)) return std::nullopt;
    return get24(bytes_.data() + offset);
  }
  std::optional<uint32_t> u32(size_t offset) const {
    if (!fits(offset, 4)) return std::nullopt;
    return u32Unchecked(offset);
  }
  std::optional<uint64_t> u64(size_t offset) const {
    if (!fits(offset, 8)) return std::nullopt;
    return u64Unchecked(offset);
  }

  uint8_t u8Unchecked(size_t offset) const { return bytes_[offset]; }
  uint16_t u16Unchecked(size_t offset) const { return get16(bytes_.data() + offset); }
  uint32_t u32Unchecked(size_t offset) const { return get32(bytes_.data() + offset); }
  uint64_t u64Unchecked(size_t offset) const { return get64(bytes_.data() + offset); }

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace mdb::internal
