/*
 * Builds an index entry's key by appending each column's flag and value bytes to one buffer.
 * Control runs from encode through appendColumn, which writes the flag, to appendValue, which
 * picks the encoding by column type; text goes on through its collation and code table. Each
 * append repeats checkEncodable for its column, so calling that first is optional. No member state
 * is kept between calls.
 */
#include "mdb/keys/index_key_encoder.h"

#include "mdb/keys/code_table.h"
#include "mdb/keys/fixed_value_keys.h"
#include "mdb/keys/text_key.h"
#include "mdb/keys/utf16_text.h"

namespace mdb::keys {

namespace {

std::string columnLabel(const IndexKeyColumn& column) {
  std::string label = "index column";
  if (!column.name.empty()) label += " '" + column.name + "'";
  return label + " (" + std::string(mdb::columnTypeName(column.type)) + ")";
}

// Builds an error whatever it is given, so callers pass only a status that has already failed; the
// code is kept and the label goes in front of the message.
Status withColumn(const IndexKeyColumn& column, const Status& status) {
  return Status::error(status.code(), columnLabel(column) + ": " + status.message());
}

Status wrongKind(const IndexKeyColumn& column) {
  return Status::error(ErrorCode::InvalidArgument, columnLabel(column) + ": value is not of the column's type");
}

Status appendText(const IndexKeyColumn& column, const std::string& utf8, Bytes& out) {
  auto collation = collationFor(column.sortOrder);
  if (!collation.isOk()) return withColumn(column, collation.status());
  const Result<CodeTable>& table = CodeTable::forCollation(collation.value());
  if (!table.isOk()) return withColumn(column, table.status());
  auto units = utf8ToUtf16(utf8);
  if (!units.isOk()) return withColumn(column, units.status());
  // General legacy and General share one key builder and differ only in the table passed to it;
  // General 97 lays out accents differently and has its own.
  const Status status = collation.value() == TextCollation::General97
                            ? appendGeneral97TextKey(table.value(), units.value(), column.ascending, out)
                            : appendGeneralTextKey(table.value(), units.value(), column.ascending, out);
  return status.isOk() ? status : withColumn(column, status);
}

// Value bytes after the flag; `value` is not null here.
Status appendValue(const IndexKeyColumn& column, const Value& value, Bytes& out) {
  // Values are matched by exact variant alternative, without conversion: an int32_t given for an
  // Integer column breaks out of the switch and ends in wrongKind.
  const bool asc = column.ascending;
  switch (column.type) {
    case ColumnType::Boolean:
      if (auto* v = std::get_if<bool>(&value)) return appendBooleanKey(*v, asc, out), Status::ok();
      break;
    case ColumnType::Byte:
      if (auto* v = std::get_if<uint8_t>(&value)) return appendByteKey(*v, asc, out), Status::ok();
      break;
    case ColumnType::Integer:
      // The width fixes the key size, and the inverted sign bit puts negatives first: ascending,
      // -1 becomes 7F FF and 1 becomes 80 01.
      if (auto* v = std::get_if<int16_t>(&value)) return appendIntegerKey(*v, 2, asc, out), Status::ok();
      break;
    case ColumnType::Long:
      if (auto* v = std::get_if<int32_t>(&value)) return appendIntegerKey(*v, 4, asc, out), Status::ok();
      break;
    case ColumnType::Currency:
      if (auto* v = std::get_if<Currency>(&value)) return appendIntegerKey(v->scaled, 8, asc, out), Status::ok();
      break;
    case ColumnType::Single:
      if (auto* v = std::get_if<float>(&value)) return appendSingleKey(*v, asc, out), Status::ok();
      break;
    case ColumnType::Double:
      if (auto* v = std::get_if<double>(&value)) return appendDoubleKey(*v, asc, out), Status::ok();
      break;
    case ColumnType::DateTime:
      if (auto* v = std::get_if<DateTime>(&value)) return appendDoubleKey(v->days, asc, out), Status::ok();
      break;
    case ColumnType::Text:
    case ColumnType::Memo:
      if (auto* v = std::get_if<std::string>(&value)) return appendText(column, *v, out);
      break;
    case ColumnType::Binary:
      if (auto* v = std::get_if<Bytes>(&value)) return appendBinaryKey(*v, asc, out), Status::ok();
      break;
    case ColumnType::Guid:
      if (auto* v = std::get_if<Guid>(&value)) return appendGuidKey(*v, asc, out), Status::ok();
      break;
    case ColumnType::Numeric:
      if (auto* v = std::get_if<Numeric>(&value)) return appendNumericKey(*v, asc, out), Status::ok();
      break;
    case ColumnType::Ole:
    case ColumnType::Unknown11: break;
  }
  return wrongKind(column);
}

}  // namespace

Status IndexKeyEncoder::checkEncodable(const IndexKeyColumn& column) {
  if (!factsOf(column.type).keyable)
    return Status::error(ErrorCode::Unsupported, columnLabel(column) + ": no index key encoding for this column type");
  if (column.type != ColumnType::Text && column.type != ColumnType::Memo) return Status::ok();
  auto collation = collationFor(column.sortOrder);
  if (!collation.isOk()) return withColumn(column, collation.status());
  // The table is parsed on first use, so a parse failure is reported here, before any key bytes
  // are appended.
  const Result<CodeTable>& table = CodeTable::forCollation(collation.value());
  return table.isOk() ? Status::ok() : withColumn(column, table.status());
}

Status IndexKeyEncoder::checkEncodable(std::span<const IndexKeyColumn> columns) {
  for (const IndexKeyColumn& column : columns) MDB_TRY(checkEncodable(column));
  return Status::ok();
}

Status IndexKeyEncoder::appendColumn(const IndexKeyColumn& column, const Value& value, Bytes& out) {
  MDB_TRY(checkEncodable(column));
  // A null is its flag byte alone. Ascending, 00 sorts before 7F, so nulls come first; descending,
  // FF sorts after 80, so they come last.
  if (isNull(value)) {
    out.push_back(column.ascending ? kAscendingNull : kDescendingNull);
    return Status::ok();
  }
  // The buffer may already hold earlier columns' bytes, and the flag is written before the value
  // is known to encode; cutting back to this length drops only this column's part.
  const size_t start = out.size();
  out.push_back(column.ascending ? kAscendingValue : kDescendingValue);
  Status status = appendValue(column, value, out);
  if (!status.isOk()) out.resize(start);
  return status;
}

Result<Bytes> IndexKeyEncoder::encode(std::span<const IndexKeyColumn> columns, std::span<const Value> values) {
  if (columns.size() != values.size())
    return Status::error(ErrorCode::InvalidArgument, "index key: " + std::to_string(values.size()) + " values for " +
                                                         std::to_string(columns.size()) + " columns");
  Bytes key;
  // The first failing column ends the loop and the partial key is discarded. An ascending Long 5
  // followed by a descending null gives 7F 80 00 00 05 FF.
  for (size_t i = 0; i < columns.size(); ++i) MDB_TRY(appendColumn(columns[i], values[i], key));
  return key;
}

}  // namespace mdb::keys
