// Builds the key bytes Access stores in an index entry, column by column:
// a flag byte (7F ascending / 80 descending, or 00 / FF for NULL) and the encoded value.
// An entry's key is the concatenation for the index's columns in index order; the row pointer
// that follows the key in a page is not part of it.
#pragma once

#include <span>
#include <string>

#include "mdb/keys/sort_order.h"
#include "mdb/status.h"
#include "mdb/value.h"

namespace mdb::keys {

// What the encoder must know of one index column.
struct IndexKeyColumn {
  ColumnType type = ColumnType::Long;
  bool ascending = true;
  TextSortOrder sortOrder;  // Text and Memo only
  std::string name;         // for messages; may be empty
};

// Flag bytes.
inline constexpr uint8_t kAscendingValue = 0x7F;
inline constexpr uint8_t kAscendingNull = 0x00;
inline constexpr uint8_t kDescendingValue = 0x80;
inline constexpr uint8_t kDescendingNull = 0xFF;

class IndexKeyEncoder {
 public:
  // Whether keys for this column can be built at all (type indexable, sort order with a table).
  // A writer asks this before touching a file: Unsupported means the index stays read-only.
  static Status checkEncodable(const IndexKeyColumn& column);
  static Status checkEncodable(std::span<const IndexKeyColumn> columns);

  // Appends one column's part of a key. Besides checkEncodable's refusals: a value whose kind
  // does not fit the column type is InvalidArgument; a text character the code table has no code
  // for is Unsupported. On failure `out` is left as it was.
  static Status appendColumn(const IndexKeyColumn& column, const Value& value, Bytes& out);

  // The key of a whole index entry. `values` are in index-column order.
  static Result<Bytes> encode(std::span<const IndexKeyColumn> columns, std::span<const Value> values);
};

}  // namespace mdb::keys
