// A read compiled against one table: the projected columns and the equality conditions, with
// each condition's value converted once into the form cheapest to compare with stored bytes. The
// comparisons are mdb/value_equality.h's rule, done on stored bytes where that is cheaper.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "mdb/internal/byte_string_set.h"
#include "mdb/internal/database_state.h"
#include "mdb/internal/row_codec.h"
#include "mdb/internal/value_codec.h"
#include "mdb/read_request.h"

namespace mdb::internal {

struct CompiledCondition {
  enum class Kind : uint8_t {
    Never,         // a NULL value, or a value that cannot equal anything in this column
    TextEquals,    // text column = text
    TextAsNumber,  // text column = number: the stored text is converted
    NumberEquals,  // numeric, Boolean or Date/Time column = number
    BytesEquals,   // Binary / OLE / GUID column = bytes
  };
  size_t column = 0;  // index into the definition's columns
  Kind kind = Kind::Never;
  std::string text;            // TextEquals: UTF-8
  std::string ucs2;            // TextEquals on Jet 4: the same text as plain UCS-2 bytes
  std::string compressed;      // TextEquals on Jet 4: its compressed form, when it has one
  double number = 0;           // TextAsNumber, NumberEquals
  std::vector<uint8_t> bytes;  // BytesEquals
};

// Texts and byte strings looked up by a view of stored bytes, without copying them.
using TextSet = ByteStringSet;

// A one-of condition: the values sorted by how a stored value is compared with them, in sets so
// that a row costs one lookup per stored shape however many values there are.
struct CompiledOneOf {
  size_t column = 0;
  bool never = true;  // no value can equal anything in this column (or there are none)
  // Text column = text. On Jet 4 Text columns each stored form compares byte for byte with the
  // texts' own forms; the texts that lack the form met are compared after decoding.
  TextSet plainForms;             // UCS-2 bytes
  TextSet compressedForms;        // FF FE and one byte per character
  TextSet decodedWhenPlain;       // compared as UTF-8 when stored plain
  TextSet decodedWhenCompressed;  // likewise when stored compressed
  TextSet texts;                  // Jet 3 and Memo: every text, compared decoded
  // Text column = number (the stored text converted), or numeric column = number; -0 kept as 0.
  std::unordered_set<double> numbers;
  std::vector<std::vector<uint8_t>> bytes;  // Binary / OLE / GUID column = bytes
};

}  // namespace mdb::internal

namespace mdb {

struct PreparedRead::Compiled {
  // The table it was compiled against, kept alive with it: column indexes refer to this definition.
  std::shared_ptr<const internal::TableState> table;
  std::vector<std::string> names;
  std::vector<size_t> projection;  // indexes into the definition's columns
  std::vector<internal::CompiledCondition> conditions;
  std::vector<internal::CompiledOneOf> oneOf;
  size_t limit = 0;
};

}  // namespace mdb

namespace mdb::internal {

Result<std::unique_ptr<PreparedRead::Compiled>> compileRead(const std::shared_ptr<const TableState>& table,
                                                            const ReadRequest& request);

// Scratch space reused across rows so a scan allocates nothing per row.
struct FilterScratch {
  std::string text;
};

// True when every condition and every one-of condition holds for the cracked row. `where` names the table and page; the
// row number is added to a message only when there is one to give.
Result<bool> rowMatches(const PreparedRead::Compiled& read, const RowCodec& row, ValueDecoder& decoder,
                        FilterScratch& scratch, const PageChannel& channel, const std::string& where, uint16_t slot);

}  // namespace mdb::internal
