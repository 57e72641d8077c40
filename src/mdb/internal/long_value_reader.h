// Memo and OLE values: a 12-byte header in the row, then the data inline, in one LVAL row, or in a
// chain of LVAL rows each starting with a pointer to the next.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mdb/internal/byte_view.h"
#include "mdb/internal/page_channel.h"

namespace mdb::internal {

class LongValueReader {
 public:
  LongValueReader(const PageChannel& channel, std::string where) : channel_(channel) { setWhere(std::move(where)); }

  // Reads the whole value whose row field (header + inline data) is `field` into out.
  Status read(ByteView field, std::vector<uint8_t>& out);
  void setWhere(std::string where) {
    where_ = std::move(where);
    pageWhere_ = where_ + ", long value";
  }
  // How the last value read was stored, and how many LVAL rows it took (0 when inline).
  enum class Form : uint8_t { Inline, SingleRow, Chain };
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
