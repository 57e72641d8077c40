// Column values to and from their stored bytes, per column type and Jet version: the one codec
// the reader and the writer share. Encoding makes the range and length checks a write must make
// before anything reaches the file; decoding is bounds-checked, since the bytes may come from a
// hostile file. Long values (Memo/OLE) are coded as their content bytes here; where those bytes
// live is the long-value reader's and writer's business.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mdb/internal/byte_view.h"
#include "mdb/internal/long_value.h"
#include "mdb/internal/row_codec.h"
#include "mdb/internal/text_codec.h"
#include "mdb/status.h"
#include "mdb/value.h"

namespace mdb::internal {

struct DatabaseState;

// What a value's bytes depend on, taken from either side's table definition.
struct ValueColumn {
  std::string_view name;  // for messages
  ColumnType type = ColumnType::Text;
  uint16_t length = 0;             // bytes in the row: Jet 4 Text(n) is 2n; Binary n
  bool fixedLength = false;        // lives in the row's fixed area
  bool compressedUnicode = false;  // Jet 4 text may be stored compressed
  uint8_t precision = 0;           // Numeric
  uint8_t scale = 0;
};

inline ValueColumn valueColumnOf(const ColumnInfo& c) {
  return ValueColumn{c.name, c.type, c.length, c.fixedLength, c.compressedUnicode, c.precision, c.scale};
}

class ValueCodec {
 public:
  // Jet 4 text is UCS-2; Jet 3 text is in jet3Text's code page (without one, Jet 3 text cannot be
  // encoded and decodes as its raw bytes).
  ValueCodec(bool jet4, const CodePageText* jet3Text, uint16_t codePage = 0)
      : jet4_(jet4), jet3Text_(jet3Text), codePage_(jet3Text ? jet3Text->codePage() : codePage) {}
  // For a database whose header names this code page (ignored for Jet 4).
  static ValueCodec forDatabase(bool jet4, uint16_t codePage);

  bool jet4() const { return jet4_; }
  uint16_t codePage() const { return codePage_; }
  const CodePageText* jet3Text() const { return jet3Text_; }

  // Stored bytes of a non-null value; for Memo/OLE the content bytes. Booleans give {0} or {1}.
  Result<std::vector<uint8_t>> encode(const ValueColumn& column, const Value& value) const;
  Result<std::vector<uint8_t>> encode(const ColumnLayout& column, const Value& value) const {
    return encode(valueColumnOf(column.info), value);
  }

  // The value of a present column's stored bytes; for Memo/OLE the content bytes the long-value
  // reader collected. A fixed type must have exactly its size, except that a zero-length field
  // of a fixed type kept in the variable area is null, as Access writes NULL in some system
  // tables. A Boolean given as bytes is {0} or {1}. Corrupt names the column.
  Status decode(const ValueColumn& column, ByteView bytes, Value& out) const;
  Result<Value> decode(const ColumnLayout& column, std::span<const uint8_t> bytes) const {
    Value v;
    MDB_TRY(decode(valueColumnOf(column.info), ByteView(bytes.data(), bytes.size()), v));
    return v;
  }
  // Appends the UTF-8 of stored text (a Text value or a Memo's content) to out.
  void decodeText(ByteView bytes, std::string& out) const {
    if (jet4_) decodeJet4Text(bytes.span(), out);
    else if (jet3Text_) jet3Text_->decode(bytes.span(), out);
    else out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  // Numbers of any numeric type (and Boolean as -1/0, Date/Time as days) as a double; false when
  // the column is not numeric or the bytes are not its size.
  static bool asDouble(ColumnType type, uint8_t scale, const ColumnBytes& bytes, double& out);

 private:
  bool jet4_ = true;
  const CodePageText* jet3Text_ = nullptr;
  uint16_t codePage_ = 0;
};

// The reader's decoder for one table: the codec plus the long-value reader that collects a
// Memo/OLE value's content from its pages. Errors name the file, table and page.
class ValueDecoder {
 public:
  ValueDecoder(const DatabaseState& database, std::string where);

  // The value of one column of a cracked row.
  Status decode(const ColumnLayout& column, const ColumnBytes& bytes, Value& out);
  // Text and Memo columns only: appends the UTF-8 text (a Memo's whole long value) to out.
  Status decodeText(const ColumnLayout& column, ByteView bytes, std::string& out);
  static bool asDouble(const ColumnLayout& column, const ColumnBytes& bytes, double& out) {
    return ValueCodec::asDouble(column.info.type, column.info.scale, bytes, out);
  }

  void setWhere(const std::string& where);
  LongValue& longValues() { return longValues_; }
  const ValueCodec& codec() const { return codec_; }

 private:
  const DatabaseState& database_;
  ValueCodec codec_;
  std::string where_;
  LongValue longValues_;
  std::vector<uint8_t> scratch_;
};

// Whether two values are equal as the column compares them (text exactly, numbers as numbers).
bool sameValue(const Value& a, const Value& b);

// Human-readable text of a value for messages and the command line.
std::string describeValue(const Value& v);

}  // namespace mdb::internal
