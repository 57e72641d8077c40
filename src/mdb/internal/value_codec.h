// Stored column bytes -> mdb::Value, per column type and Jet version.
#pragma once

#include <string>
#include <vector>

#include "mdb/internal/long_value_reader.h"
#include "mdb/internal/row_layout.h"
#include "mdb/internal/text_codec.h"
#include "mdb/value.h"

namespace mdb::internal {

struct DatabaseState;

class ValueDecoder {
 public:
  ValueDecoder(const DatabaseState& database, std::string where);

  // The value of one column of a cracked row. `where` in errors names the table and page.
  Status decode(const ColumnLayout& column, const ColumnBytes& bytes, Value& out);
  // Text and Memo columns only: appends the UTF-8 text (a Memo's whole long value) to out.
  Status decodeText(const ColumnLayout& column, ByteView bytes, std::string& out);
  // Numbers of any numeric type (and Boolean as -1/0, Date/Time as days) as a double; false when
  // the column is not numeric.
  static bool asDouble(const ColumnLayout& column, const ColumnBytes& bytes, double& out);

  void setWhere(std::string where);
  LongValueReader& longValues() { return longValues_; }

 private:
  Status wrongSize(const ColumnLayout& column, size_t size) const;
  void decodeStoredText(ByteView bytes, std::string& out) const;

  const DatabaseState& database_;
  std::string where_;
  LongValueReader longValues_;
  std::vector<uint8_t> scratch_;
};

}  // namespace mdb::internal
