// The row and text codecs, away from any file. The first byte chooses the Jet version and one of
// a few table layouts; the rest is used twice:
//   - as stored bytes: decoded as a row by the reader (crack, every column, every value) and by
//     the writer, and as Jet 4 / Jet 3 text by both sides. An error is a fine answer; a crash or
//     undefined behaviour is not.
//   - as a source of values: a row of values derived from the bytes is encoded by the writer and
//     decoded again by the reader and the writer. What comes back must be what went in; a
//     mismatch means one side writes what the other cannot read, and aborts (a finding).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mdb/column_sizes.h"
#include "mdb/file_backend.h"
#include "mdb/internal/database_state.h"
#include "mdb/internal/row_layout.h"
#include "mdb/internal/text_codec.h"
#include "mdb/internal/value_codec.h"
#include "mdb/write/row_codec.h"
#include "mdb/write/text_encoding.h"
#include "mdb/write/value_codec.h"

namespace {

using mdb::ColumnType;
using mdb::Value;

// One column as both sides describe it.
struct ColumnShape {
  ColumnType type;
  uint16_t number;
  uint16_t length;  // Text: bytes in the row (Jet 4: 2 per character); Binary: bytes
  bool compressed = false;
  uint8_t precision = 0;
  uint8_t scale = 0;
};

bool isFixedType(ColumnType t) {
  switch (t) {
    case ColumnType::Text:
    case ColumnType::Memo:
    case ColumnType::Ole:
    case ColumnType::Binary: return false;
    default: return true;
  }
}

// Layouts that reach different parts of the row format: every fixed type, many variable columns
// (Jet 3 rows past 256 bytes need the jump table), gaps in the column numbers (a deleted column)
// and a Memo whose long-value header the reader must refuse to follow into an empty file.
std::vector<ColumnShape> layoutShapes(int which, bool jet4) {
  const uint16_t charBytes = jet4 ? 2 : 1;
  switch (which) {
    case 0:
      return {{ColumnType::Long, 0, 4}, {ColumnType::Text, 1, uint16_t(50 * charBytes), true},
              {ColumnType::Boolean, 2, 0}, {ColumnType::DateTime, 3, 8}, {ColumnType::Memo, 4, 0}};
    case 1:
      return {{ColumnType::Byte, 0, 1},     {ColumnType::Integer, 1, 2},  {ColumnType::Currency, 2, 8},
              {ColumnType::Single, 3, 4},   {ColumnType::Double, 4, 8},   {ColumnType::Guid, 5, 16},
              {ColumnType::Numeric, 6, 17, false, 18, 4}, {ColumnType::Binary, 7, 20},
              {ColumnType::Text, 8, uint16_t(10 * charBytes), false}, {ColumnType::Boolean, 9, 0}};
    case 2: {
      std::vector<ColumnShape> s;
      for (uint16_t i = 0; i < 12; ++i) s.push_back({ColumnType::Text, i, uint16_t(255 * charBytes), (i & 1) != 0});
      s.push_back({ColumnType::Long, 12, 4});
      return s;
    }
    default:
      return {{ColumnType::Integer, 0, 2}, {ColumnType::Text, 3, uint16_t(20 * charBytes), true},
              {ColumnType::Boolean, 5, 0}, {ColumnType::Text, 9, uint16_t(40 * charBytes), false},
              {ColumnType::Double, 10, 8}};
  }
}

struct Layouts {
  mdb::write::TableLayout writer;
  mdb::internal::TableDefinition reader;
};

Layouts makeLayouts(const std::vector<ColumnShape>& shapes) {
  Layouts l;
  uint16_t fixedOffset = 0, varIndex = 0, maxNumber = 0;
  for (const auto& s : shapes) {
    const bool fixed = isFixedType(s.type);
    mdb::write::ColumnLayout w;
    w.name = "c" + std::to_string(s.number);
    w.type = static_cast<uint8_t>(s.type);
    w.number = s.number;
    w.length = fixed ? static_cast<uint16_t>(mdb::fixedValueSize(s.type)) : s.length;
    w.flags = fixed ? 0x01 : 0x02;
    w.extraFlags = s.compressed ? 0x01 : 0x00;
    w.precision = s.precision;
    w.scale = s.scale;
    if (fixed && s.type != ColumnType::Boolean) {
      w.fixedOffset = fixedOffset;
      fixedOffset = static_cast<uint16_t>(fixedOffset + w.length);
    }
    if (!fixed) w.varIndex = varIndex++;
    l.writer.columns.push_back(w);

    mdb::internal::ColumnLayout r;
    r.info.name = w.name;
    r.info.type = s.type;
    r.info.number = s.number;
    r.info.length = w.length;
    r.info.fixedLength = fixed;
    r.info.compressedUnicode = s.compressed;
    r.info.precision = s.precision;
    r.info.scale = s.scale;
    r.varIndex = w.varIndex;
    r.fixedOffset = w.fixedOffset;
    r.flags = w.flags;
    r.extraFlags = w.extraFlags;
    l.reader.columns.push_back(r);
    maxNumber = std::max<uint16_t>(maxNumber, static_cast<uint16_t>(s.number + 1));
  }
  l.writer.maxColumns = maxNumber;
  l.writer.varColumns = varIndex;
  l.reader.name = "fuzz";
  l.reader.maxColumns = maxNumber;
  l.reader.varColumns = varIndex;
  l.reader.columnCount = static_cast<uint16_t>(shapes.size());
  return l;
}

// The reader's view of a database with no pages but the header: enough for the value decoder,
// whose long-value reader must then refuse every page a Memo header names.
std::shared_ptr<mdb::internal::DatabaseState> emptyDatabase(bool jet4) {
  const size_t pageSize = jet4 ? 4096 : 2048;
  std::vector<uint8_t> image(pageSize * 2, 0);
  std::memcpy(&image[4], "Standard Jet DB", 15);
  image[0x14] = jet4 ? 1 : 0;
  auto channel = mdb::internal::PageChannel::open(std::make_unique<mdb::MemoryFileBackend>(std::move(image), "codec", false));
  if (!channel) std::abort();
  auto state = std::make_shared<mdb::internal::DatabaseState>();
  state->channel = std::move(*channel);
  if (!jet4) {
    auto text = mdb::internal::CodePageText::forCodePage(1256);
    if (!text) std::abort();
    state->jet3Text = *text;
  }
  return state;
}

const std::shared_ptr<mdb::internal::DatabaseState>& database(bool jet4) {
  static const auto j3 = emptyDatabase(false);
  static const auto j4 = emptyDatabase(true);
  return jet4 ? j4 : j3;
}

[[noreturn]] void finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "codec round trip: %s: %s\n", what, detail.c_str());
  std::abort();
}

// Reads input bytes in order; zeros once they run out, so every input gives a full row.
struct ByteSource {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t u8() { return at < size ? data[at++] : 0; }
  uint64_t bits(int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t{u8()} << (8 * i);
    return v;
  }
};

// Characters a school's text holds and the ones that try the encoders: Latin, Arabic letters and
// Arabic-Indic digits, Latin-1 (one byte in compressed form), U+0000 and U+00FF at the
// compression edges, a non-BMP character (a surrogate pair in UCS-2), a Persian letter code
// page 1256 has and one it has not.
std::string textFrom(ByteSource& in, size_t maxChars) {
  static const char* const kPieces[] = {"a", "Z", "7", " ", "\xD8\xB9", "\xD9\x84\xD9\x8A", "\xD9\xA3", "\xC3\xA9",
                                        "", "\xC3\xBF", "\xF0\x9F\x98\x80",
                                        "\xDA\xAF", "\xDB\x8C", "\xE2\x80\x8F", "\t", "\xEF\xBF\xBF"};
  size_t n = in.u8() % (maxChars + 1);
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    uint8_t k = in.u8() & 15;
    if (k == 8) s.push_back('\0');
    else s += kPieces[k];
  }
  return s;
}

// A value the column can hold, or null.
Value valueFor(const ColumnShape& c, bool jet4, ByteSource& in) {
  uint8_t choice = in.u8();
  if (choice % 7 == 0 && c.type != ColumnType::Boolean) return std::monostate{};
  switch (c.type) {
    case ColumnType::Boolean: return bool(choice & 1);
    case ColumnType::Byte: return static_cast<uint8_t>(in.u8());
    case ColumnType::Integer: return static_cast<int16_t>(in.bits(2));
    case ColumnType::Long: return static_cast<int32_t>(in.bits(4));
    case ColumnType::Currency: return mdb::Currency{static_cast<int64_t>(in.bits(8))};
    case ColumnType::Single: {
      float f;
      uint32_t b = static_cast<uint32_t>(in.bits(4));
      std::memcpy(&f, &b, 4);
      return std::isfinite(f) ? Value(f) : Value(1.5f);
    }
    case ColumnType::Double: {
      double d;
      uint64_t b = in.bits(8);
      std::memcpy(&d, &b, 8);
      return std::isfinite(d) ? Value(d) : Value(-0.25);
    }
    case ColumnType::DateTime: {
      // Days in Access's range, with a fraction for the time of day.
      double days = static_cast<double>(static_cast<int32_t>(in.bits(4)) % 2958465) + (in.u8() / 256.0);
      if (days < -657434.0) days = -657434.0;
      return mdb::DateTime{days};
    }
    case ColumnType::Guid: {
      mdb::Guid g;
      for (auto& b : g.bytes) b = in.u8();
      return g;
    }
    case ColumnType::Numeric: {
      mdb::Numeric n;
      n.magnitude = in.bits(8) % 1000000000000000000ull;
      n.negative = n.magnitude != 0 && (in.u8() & 1);
      n.precision = c.precision;
      n.scale = c.scale;
      return n;
    }
    case ColumnType::Binary: {
      mdb::Bytes b(in.u8() % (c.length + 1));
      for (auto& x : b) x = in.u8();
      return b;
    }
    case ColumnType::Text: return textFrom(in, jet4 ? c.length / 2 : c.length);
    default: return std::monostate{};  // Memo/OLE need the long-value writer; not here
  }
}

bool sameBits(const Value& a, const Value& b) {
  // Floating values compare by their bits: a round trip must not even turn -0 into 0.
  if (auto x = std::get_if<float>(&a)) {
    auto y = std::get_if<float>(&b);
    return y && std::memcmp(x, y, sizeof *x) == 0;
  }
  if (auto x = std::get_if<double>(&a)) {
    auto y = std::get_if<double>(&b);
    return y && std::memcmp(x, y, sizeof *x) == 0;
  }
  if (auto x = std::get_if<mdb::DateTime>(&a)) {
    auto y = std::get_if<mdb::DateTime>(&b);
    return y && std::memcmp(&x->days, &y->days, sizeof x->days) == 0;
  }
  return a == b;
}

// Stored bytes decoded by both sides; nothing is compared, only survived.
void decodeStored(const Layouts& l, bool jet4, std::span<const uint8_t> bytes) {
  const auto& format = jet4 ? mdb::internal::JetFormat::jet4() : mdb::internal::JetFormat::jet3();
  mdb::internal::RowLayout row;
  const char* problem = nullptr;
  mdb::internal::ValueDecoder decoder(*database(jet4), "fuzz");
  if (row.crack(format, l.reader, mdb::internal::ByteView(bytes.data(), bytes.size()), problem)) {
    for (const auto& c : l.reader.columns) {
      mdb::internal::ColumnBytes cb;
      if (!row.column(c, cb, problem)) continue;
      Value v;
      (void)decoder.decode(c, cb, v);
      double d;
      (void)mdb::internal::ValueDecoder::asDouble(c, cb, d);
    }
  }
  const mdb::write::TextRules rules{jet4, 1256};
  auto raw = mdb::write::decodeRow(mdb::write::JetLayout::forVersion(jet4), l.writer, bytes);
  if (raw) {
    for (size_t i = 0; i < l.writer.columns.size() && i < raw->size(); ++i) {
      const auto& field = (*raw)[i];
      if (field.isNull || l.writer.columns[i].isLongValue()) continue;
      (void)mdb::write::decodeValue(l.writer.columns[i], field.bytes, rules);
    }
  }
}

// Arbitrary bytes as text: the reader and the writer must read Jet 4 text alike (the writer
// compares what it reads back with what callers gave), and Jet 3 text alike in code page 1256.
void decodeText(std::span<const uint8_t> bytes) {
  std::string byReader;
  mdb::internal::decodeJet4Text(bytes, byReader);
  std::string byWriter = mdb::write::utf16ToUtf8(mdb::write::decodeJet4Text(bytes.data(), bytes.size()));
  if (byReader != byWriter) finding("Jet 4 text reads differently", byReader + " | " + byWriter);

  std::string jet3Reader;
  database(false)->jet3Text->decode(bytes, jet3Reader);
  auto jet3Writer = mdb::write::decodeCodePage(bytes.data(), bytes.size(), 1256);
  if (jet3Writer && *jet3Writer != jet3Reader) finding("Jet 3 text reads differently", jet3Reader + " | " + *jet3Writer);
}

void roundTrip(const std::vector<ColumnShape>& shapes, const Layouts& l, bool jet4, ByteSource& in) {
  const mdb::write::TextRules rules{jet4, 1256};
  const auto& jl = mdb::write::JetLayout::forVersion(jet4);
  std::vector<Value> values;
  mdb::write::RawRow raw(shapes.size());
  for (size_t i = 0; i < shapes.size(); ++i) {
    Value v = valueFor(shapes[i], jet4, in);
    if (!mdb::isNull(v)) {
      auto bytes = mdb::write::encodeValue(l.writer.columns[i], v, rules);
      // The writer may refuse (a character code page 1256 lacks, text too long); the column is
      // then left null, as a caller would have to.
      if (!bytes) v = std::monostate{};
      else raw[i] = {false, std::move(*bytes)};
    }
    if (shapes[i].type == ColumnType::Boolean && mdb::isNull(v)) {
      v = false;
      raw[i] = {false, {0}};
    }
    values.push_back(std::move(v));
  }
  size_t padTo = 0;
  if (in.u8() & 1) padTo = in.u8();  // a rewrite in place asks for a row of a given size
  auto row = mdb::write::encodeRow(jl, l.writer, raw, padTo);
  if (!row) return;  // too long for a row, or padding smaller than the row: refused, fine
  if (padTo > 0 && row->size() != padTo) finding("padded row has the wrong size", std::to_string(row->size()));

  // The writer's own reading gives back the stored bytes.
  auto back = mdb::write::decodeRow(jl, l.writer, *row);
  if (!back) finding("writer cannot read its own row", back.status().message());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (shapes[i].type == ColumnType::Boolean) continue;
    if ((*back)[i].isNull != raw[i].isNull || (!raw[i].isNull && (*back)[i].bytes != raw[i].bytes))
      finding("writer's row codec changed a column", l.writer.columns[i].name);
  }

  // The reader gives back the values.
  const auto& format = jet4 ? mdb::internal::JetFormat::jet4() : mdb::internal::JetFormat::jet3();
  mdb::internal::RowLayout crack;
  const char* problem = "";
  if (!crack.crack(format, l.reader, mdb::internal::ByteView(row->data(), row->size()), problem))
    finding("reader cannot crack the writer's row", problem);
  mdb::internal::ValueDecoder decoder(*database(jet4), "fuzz");
  for (size_t i = 0; i < shapes.size(); ++i) {
    mdb::internal::ColumnBytes cb;
    if (!crack.column(l.reader.columns[i], cb, problem)) finding("reader cannot find a column", problem);
    Value got;
    auto st = decoder.decode(l.reader.columns[i], cb, got);
    if (!st.isOk()) finding("reader refuses the writer's value", st.message());
    if (!sameBits(got, values[i]))
      finding("value changed on the way through the file",
              l.writer.columns[i].name + ": wrote " + mdb::write::describeValue(values[i]) + ", read " +
                  mdb::write::describeValue(got));
    // And the writer reads its own value bytes back to the same value (it compares with them).
    if (!raw[i].isNull && shapes[i].type != ColumnType::Boolean) {
      auto w = mdb::write::decodeValue(l.writer.columns[i], raw[i].bytes, rules);
      if (!w || !sameBits(*w, values[i])) finding("writer reads its own value differently", l.writer.columns[i].name);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  const bool jet4 = data[0] & 1;
  const int which = (data[0] >> 1) & 3;
  const auto shapes = layoutShapes(which, jet4);
  const Layouts layouts = makeLayouts(shapes);
  std::span<const uint8_t> rest(data + 1, size - 1);

  decodeStored(layouts, jet4, rest);
  decodeText(rest);
  ByteSource in{rest.data(), rest.size()};
  roundTrip(shapes, layouts, jet4, in);
  return 0;
}
