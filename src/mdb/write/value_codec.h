// Column values to and from their stored bytes, with the range and length checks a write must
// make before anything reaches the file. Long values (Memo/OLE) are encoded to their content
// bytes here; LongValueWriter decides where those bytes go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mdb/status.h"
#include "mdb/value.h"
#include "mdb/write/table_layout.h"

namespace mdb::write {

struct TextRules {
  bool jet4 = true;
  uint16_t codePage = 1252;  // Jet 3 database code page
};

// Stored bytes of a non-null value for a column that is not a long value; for Memo/OLE the
// content bytes to be placed by the long-value writer. Booleans give {0} or {1}.
Result<std::vector<uint8_t>> encodeValue(const ColumnLayout& column, const Value& value, const TextRules& rules);

// The reverse, for stored bytes of fixed and variable columns (not for a long-value header).
Result<Value> decodeValue(const ColumnLayout& column, const std::vector<uint8_t>& bytes, const TextRules& rules);
// Content bytes of a Memo/OLE value, after the long-value reader has collected them.
Result<Value> decodeLongValue(const ColumnLayout& column, const std::vector<uint8_t>& content, const TextRules& rules);

// Whether two values are equal as the column compares them (text exactly, numbers as numbers).
bool sameValue(const Value& a, const Value& b);

// Human-readable text of a value for messages and the command line.
std::string describeValue(const Value& v);

}  // namespace mdb::write
