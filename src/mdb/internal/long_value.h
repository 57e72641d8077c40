// Memo and OLE values: a 12-byte field in the row, then the data inline, in one LVAL row, or in a
// chain of LVAL rows each starting with a pointer to the next. One type reads and encodes them.
//
//   the field in the row   offset 0   u32  length (bits 0-29) | 0x80000000 inline | 0x40000000 one row
//                          offset 4   u32  row pointer: the one row, or the chain's first row
//                          offset 8   u32  0
//                          offset 12  the data, when inline
//   a chain row            offset 0   u32  row pointer of the next row (0 on the last)
//                          offset 4   the next part of the data
//
// LVAL rows live on data pages whose owner field holds kLongValuePageMarker.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "mdb/internal/byte_view.h"
#include "mdb/internal/page_channel.h"

namespace mdb::internal {

class LongValue {
 public:
  enum class Form : uint8_t { Inline, SingleRow, Chain };
  static constexpr size_t kFieldSize = 12;
  static constexpr uint32_t kMaxLength = 0x3FFFFFFF;

  // Encodes `content` (at most kMaxLength bytes): inline when it is no longer than inlineLimit,
  // else in as few LVAL rows as the page allows, the last written first so each names the next.
  // `place` stores one LVAL row and says where it went. Returns the row's field.
  using PlaceRow = std::function<Result<RowPointer>(std::span<const uint8_t> row)>;
  static Result<std::vector<uint8_t>> encode(const JetFormat& format, std::span<const uint8_t> content,
                                             size_t inlineLimit, const PlaceRow& place);

  LongValue(const PageChannel& channel, const std::string& where) : channel_(channel) { setWhere(where); }

  // Reads the whole value whose row field (header + inline data) is `field` into out.
  Status read(ByteView field, std::vector<uint8_t>& out);
  // Called by a scan on every page: the strings keep their storage, so it allocates nothing.
  void setWhere(const std::string& where) {
    where_.assign(where);
    pageWhere_.assign(where).append(", long value");
  }
  // How the last value read was stored, and how many LVAL rows it took (0 when inline).
  Form lastForm() const { return lastForm_; }
  uint32_t rowsFollowed() const { return rowsFollowed_; }
  // The LVAL pages the last value read was found on (the integrity check's "reached" set).
  const std::vector<uint32_t>& lastPages() const { return lastPages_; }

 private:
  Status readRow(RowPointer at, ByteView& out);

  const PageChannel& channel_;
  std::string where_;
  std::string pageWhere_;  // outlives each DataPage parsed from it
  std::vector<uint8_t> page_;
  uint32_t cachedPage_ = 0;
  bool cached_ = false;
  uint32_t rowsFollowed_ = 0;
  std::vector<uint32_t> lastPages_;
  Form lastForm_ = Form::Inline;
};

}  // namespace mdb::internal
