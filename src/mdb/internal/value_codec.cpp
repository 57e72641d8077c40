#include "mdb/internal/value_codec.h"

#include <bit>

#include "mdb/column_sizes.h"
#include "mdb/internal/database_state.h"

namespace mdb::internal {

ValueDecoder::ValueDecoder(const DatabaseState& database, std::string where)
    : database_(database), where_(where), longValues_(*database.channel, where) {}

void ValueDecoder::setWhere(std::string where) {
  where_ = where;
  longValues_.setWhere(std::move(where));
}

Status ValueDecoder::wrongSize(const ColumnLayout& column, size_t size) const {
  return database_.channel->corrupt(where_, "column " + column.info.name + " holds " + std::to_string(size) +
                                                " bytes, its type needs " + std::to_string(fixedValueSize(column.info.type)));
}

void ValueDecoder::decodeStoredText(ByteView bytes, std::string& out) const {
  if (database_.format().isJet4())
    decodeJet4Text(bytes.span(), out);
  else if (database_.jet3Text)
    database_.jet3Text->decode(bytes.span(), out);
  else
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Status ValueDecoder::decodeText(const ColumnLayout& column, ByteView bytes, std::string& out) {
  if (column.info.type == ColumnType::Memo) {
    MDB_TRY(longValues_.read(bytes, scratch_));
    decodeStoredText(ByteView(scratch_.data(), scratch_.size()), out);
    return Status::ok();
  }
  decodeStoredText(bytes, out);
  return Status::ok();
}

bool ValueDecoder::asDouble(const ColumnLayout& column, const ColumnBytes& cb, double& out) {
  if (cb.state == ColumnBytes::State::BooleanTrue) {
    out = -1;
    return true;
  }
  if (cb.state == ColumnBytes::State::BooleanFalse) {
    out = 0;
    return true;
  }
  ByteView b = cb.bytes;
  size_t need = fixedValueSize(column.info.type);
  if (need == 0 || b.size() != need) return false;
  switch (column.info.type) {
    case ColumnType::Byte: out = b.u8Unchecked(0); return true;
    case ColumnType::Integer: out = static_cast<int16_t>(b.u16Unchecked(0)); return true;
    case ColumnType::Long: out = static_cast<int32_t>(b.u32Unchecked(0)); return true;
    case ColumnType::Currency: out = static_cast<double>(static_cast<int64_t>(b.u64Unchecked(0))) / 10000.0; return true;
    case ColumnType::Single: out = std::bit_cast<float>(b.u32Unchecked(0)); return true;
    case ColumnType::Double:
    case ColumnType::DateTime: out = std::bit_cast<double>(b.u64Unchecked(0)); return true;
    case ColumnType::Numeric: {
      long double mag = 0;
      for (int w = 0; w < 4; ++w) mag = mag * 4294967296.0L + b.u32Unchecked(1 + size_t(w) * 4);
      for (int s = 0; s < column.info.scale; ++s) mag /= 10;
      out = static_cast<double>((b.u8Unchecked(0) & 0x80) ? -mag : mag);
      return true;
    }
    default: return false;
  }
}

Status ValueDecoder::decode(const ColumnLayout& column, const ColumnBytes& cb, Value& out) {
  switch (cb.state) {
    case ColumnBytes::State::Null: out = std::monostate{}; return Status::ok();
    case ColumnBytes::State::BooleanTrue: out = true; return Status::ok();
    case ColumnBytes::State::BooleanFalse: out = false; return Status::ok();
    case ColumnBytes::State::Present: break;
  }
  ByteView b = cb.bytes;
  ColumnType type = column.info.type;
  size_t need = fixedValueSize(type);
  if (need != 0 && b.size() != need) {
    // Access writes a zero-length variable value for NULL in some system tables.
    if (b.size() == 0 && !column.info.fixedLength) {
      out = std::monostate{};
      return Status::ok();
    }
    return wrongSize(column, b.size());
  }
  switch (type) {
    case ColumnType::Boolean: out = false; break;  // not reached: booleans live in the null mask
    case ColumnType::Byte: out = b.u8Unchecked(0); break;
    case ColumnType::Integer: out = static_cast<int16_t>(b.u16Unchecked(0)); break;
    case ColumnType::Long: out = static_cast<int32_t>(b.u32Unchecked(0)); break;
    case ColumnType::Currency: out = Currency{static_cast<int64_t>(b.u64Unchecked(0))}; break;
    case ColumnType::Single: out = std::bit_cast<float>(b.u32Unchecked(0)); break;
    case ColumnType::Double: out = std::bit_cast<double>(b.u64Unchecked(0)); break;
    case ColumnType::DateTime: out = DateTime{std::bit_cast<double>(b.u64Unchecked(0))}; break;
    case ColumnType::Guid: {
      Guid g;
      std::copy(b.data(), b.data() + 16, g.bytes.begin());
      out = g;
      break;
    }
    case ColumnType::Numeric: {
      Numeric n;
      n.negative = b.u8Unchecked(0) & 0x80;
      for (int w = 0; w < 4; ++w) n.magnitude = (n.magnitude << 32) | b.u32Unchecked(1 + size_t(w) * 4);
      n.precision = column.info.precision;
      n.scale = column.info.scale;
      out = n;
      break;
    }
    case ColumnType::Text: {
      std::string s;
      decodeStoredText(b, s);
      out = std::move(s);
      break;
    }
    case ColumnType::Memo: {
      std::string s;
      MDB_TRY(decodeText(column, b, s));
      out = std::move(s);
      break;
    }
    case ColumnType::Binary:
    case ColumnType::Unknown11: out = Bytes(b.data(), b.data() + b.size()); break;
    case ColumnType::Ole: {
      Bytes data;
      MDB_TRY(longValues_.read(b, data));
      out = std::move(data);
      break;
    }
  }
  return Status::ok();
}

}  // namespace mdb::internal
