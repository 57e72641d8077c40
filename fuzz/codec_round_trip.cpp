// The row, value and text codecs, away from any file. The first byte chooses the Jet version and
// one of a few table layouts; the rest is used twice:
//   - as stored bytes: decoded as a row both ways the engine reads rows (cracked in place, column
//     by column, with every value; and copied out whole, as the writer reads a row it changes),
//     and as Jet 4 / Jet 3 text, checked against a plain reference decoding. An error is a fine
//     answer; a crash or undefined behaviour is not.
//   - as a source of values: a row of values derived from the bytes is encoded and decoded again
//     both ways. What comes back must be what went in; a mismatch means the engine writes what
//     it cannot read back, and aborts (a finding).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "mdb/column_sizes.h"
#include "mdb/file_backend.h"
#include "mdb/internal/best_fit.h"
#include "mdb/internal/database_state.h"
#include "mdb/internal/row_codec.h"
#include "mdb/internal/text_codec.h"
#include "mdb/internal/value_codec.h"

#include <unicode/ucnv.h>
#include <unicode/utf8.h>

namespace {

using mdb::ColumnType;
using mdb::Value;

// One column of a layout.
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
      return {{ColumnType::Long, 0, 4},
              {ColumnType::Text, 1, uint16_t(50 * charBytes), true},
              {ColumnType::Boolean, 2, 0},
              {ColumnType::DateTime, 3, 8},
              {ColumnType::Memo, 4, 0}};
    case 1:
      return {{ColumnType::Byte, 0, 1},
              {ColumnType::Integer, 1, 2},
              {ColumnType::Currency, 2, 8},
              {ColumnType::Single, 3, 4},
              {ColumnType::Double, 4, 8},
              {ColumnType::Guid, 5, 16},
              {ColumnType::Numeric, 6, 17, false, 18, 4},
              {ColumnType::Binary, 7, 20},
              {ColumnType::Text, 8, uint16_t(10 * charBytes), false},
              {ColumnType::Boolean, 9, 0}};
    case 2: {
      std::vector<ColumnShape> s;
      for (uint16_t i = 0; i < 12; ++i) s.push_back({ColumnType::Text, i, uint16_t(255 * charBytes), (i & 1) != 0});
      s.push_back({ColumnType::Long, 12, 4});
      return s;
    }
    default:
      return {{ColumnType::Integer, 0, 2},
              {ColumnType::Text, 3, uint16_t(20 * charBytes), true},
              {ColumnType::Boolean, 5, 0},
              {ColumnType::Text, 9, uint16_t(40 * charBytes), false},
              {ColumnType::Double, 10, 8}};
  }
}

// The table as the reader's definition holds it, and as the row codec takes it for whole rows.
struct Layouts {
  mdb::internal::TableDefinition reader;
  mdb::internal::RowShape shape;
  std::vector<mdb::internal::RowColumn> rowColumns;
};

Layouts makeLayouts(const std::vector<ColumnShape>& shapes, bool jet4) {
  Layouts l;
  uint16_t fixedOffset = 0, varIndex = 0, maxNumber = 0;
  for (const auto& s : shapes) {
    const bool fixed = isFixedType(s.type);
    mdb::internal::ColumnLayout r;
    r.info.name = "c" + std::to_string(s.number);
    r.info.type = s.type;
    r.info.number = s.number;
    r.info.length = fixed ? static_cast<uint16_t>(mdb::fixedValueSize(s.type)) : s.length;
    r.info.fixedLength = fixed;
    r.info.compressedUnicode = s.compressed;
    r.info.precision = s.precision;
    r.info.scale = s.scale;
    if (fixed && s.type != ColumnType::Boolean) {
      r.fixedOffset = fixedOffset;
      fixedOffset = static_cast<uint16_t>(fixedOffset + r.info.length);
    }
    if (!fixed) r.varIndex = varIndex++;
    r.flags = fixed ? 0x01 : 0x02;
    r.extraFlags = s.compressed ? 0x01 : 0x00;
    l.reader.columns.push_back(r);
    l.rowColumns.push_back(mdb::internal::rowColumnOf(r));
    maxNumber = std::max<uint16_t>(maxNumber, static_cast<uint16_t>(s.number + 1));
  }
  const auto& format = jet4 ? mdb::internal::JetFormat::jet4() : mdb::internal::JetFormat::jet3();
  l.shape = {jet4, static_cast<uint32_t>(format.maxRowSize), maxNumber, varIndex, fixedOffset};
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
  auto channel = mdb::internal::PageChannel::open(
      std::make_unique<mdb::MemoryFileBackend>(std::move(image), "codec", false));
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
  static const char* const kPieces[] = {"a",
                                        "Z",
                                        "7",
                                        " ",
                                        "\xD8\xB9",
                                        "\xD9\x84\xD9\x8A",
                                        "\xD9\xA3",
                                        "\xC3\xA9",
                                        "",
                                        "\xC3\xBF",
                                        "\xF0\x9F\x98\x80",
                                        "\xDA\xAF",
                                        "\xDB\x8C",
                                        "\xE2\x80\x8F",
                                        "\t",
                                        "\xEF\xBF\xBF"};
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

std::string describe(const Value& v) { return mdb::internal::describeValue(v); }

// Jet 4 text the plain way: every UTF-16 unit gathered first (compressed runs widened), then
// the units as UTF-8. The codec goes straight to UTF-8 in one pass; both must agree.
std::string referenceJet4Text(std::span<const uint8_t> b) {
  std::u16string units;
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    bool compressed = true;
    for (size_t i = 2; i < b.size();) {
      if (b[i] == 0x00) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        units.push_back(b[i++]);
      } else {
        if (i + 1 >= b.size()) break;
        units.push_back(static_cast<char16_t>(b[i] | (b[i + 1] << 8)));
        i += 2;
      }
    }
  } else {
    for (size_t i = 0; i + 1 < b.size(); i += 2) units.push_back(static_cast<char16_t>(b[i] | (b[i + 1] << 8)));
  }
  return mdb::internal::utf16ToUtf8(units);
}

// Code page 1256 through ICU in one call over the whole text; the codec reads single-byte code
// pages through a table it built from ICU one byte at a time.
bool referenceCodePage1256(std::span<const uint8_t> b, std::string& out) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* conv = ucnv_open("windows-1256", &err);
  if (U_FAILURE(err) || !conv) return false;
  std::u16string units(b.size() * 2 + 2, u'\0');
  int32_t n = ucnv_toUChars(conv, reinterpret_cast<UChar*>(units.data()), static_cast<int32_t>(units.size()),
                            reinterpret_cast<const char*>(b.data()), static_cast<int32_t>(b.size()), &err);
  ucnv_close(conv);
  if (U_FAILURE(err)) return false;
  units.resize(static_cast<size_t>(n));
  out = mdb::internal::utf16ToUtf8(units);
  return true;
}

// Stored bytes decoded both ways; nothing is compared, only survived.
void decodeStored(const Layouts& l, bool jet4, std::span<const uint8_t> bytes) {
  const auto& format = jet4 ? mdb::internal::JetFormat::jet4() : mdb::internal::JetFormat::jet3();
  mdb::internal::RowCodec row;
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
  const auto codec = mdb::internal::ValueCodec::forDatabase(jet4, 1256);
  auto raw = mdb::internal::RowCodec::decode(l.shape, l.rowColumns, bytes);
  if (raw) {
    for (size_t i = 0; i < l.reader.columns.size() && i < raw->size(); ++i) {
      const auto& field = (*raw)[i];
      const auto type = l.reader.columns[i].info.type;
      if (field.isNull || type == ColumnType::Memo || type == ColumnType::Ole) continue;
      Value v;
      (void)codec.decode(mdb::internal::valueColumnOf(l.reader.columns[i].info),
                         mdb::internal::ByteView(field.bytes.data(), field.bytes.size()), v);
    }
  }
}

// Arbitrary bytes as text: Jet 4 text must read as the plain reference reads it (the writer
// compares what it reads back with what callers gave), and Jet 3 text as ICU reads code page 1256.
void decodeText(std::span<const uint8_t> bytes) {
  std::string byCodec;
  mdb::internal::decodeJet4Text(bytes, byCodec);
  std::string byReference = referenceJet4Text(bytes);
  if (byCodec != byReference) finding("Jet 4 text reads differently", byCodec + " | " + byReference);

  std::string jet3Codec;
  database(false)->jet3Text->decode(bytes, jet3Codec);
  std::string jet3Reference;
  if (referenceCodePage1256(bytes, jet3Reference) && jet3Reference != jet3Codec)
    finding("Jet 3 text reads differently", jet3Codec + " | " + jet3Reference);
}

// What a code-page-1256 file keeps of a text: each character the page holds as itself, any other
// as the character of Windows' best-fit byte, found a character at a time (apart from the
// codec's own path, which converts the whole text at once).
Value keptInCodePage1256(const Value& v) {
  const std::string* text = std::get_if<std::string>(&v);
  if (!text) return v;
  const auto& page = *database(false)->jet3Text;
  std::string kept;
  for (size_t i = 0; i < text->size();) {
    const size_t start = i;
    UChar32 c;
    U8_NEXT(text->data(), i, text->size(), c);
    const std::string one = text->substr(start, i - start);
    if (page.encode(one)) {
      kept += one;
    } else if (auto fit = c >= 0 && c < 0x10000 ? mdb::internal::bestFitByte(1256, char16_t(c)) : std::nullopt) {
      page.decode(std::span<const uint8_t>(&*fit, 1), kept);
    } else {
      kept += one;  // the codec refused the text; the column is left null and this is not used
    }
  }
  return kept;
}

void roundTrip(const std::vector<ColumnShape>& shapes, const Layouts& l, bool jet4, ByteSource& in) {
  const auto codec = mdb::internal::ValueCodec::forDatabase(jet4, 1256);
  std::vector<Value> values;
  mdb::internal::RawRow raw(shapes.size());
  for (size_t i = 0; i < shapes.size(); ++i) {
    Value v = valueFor(shapes[i], jet4, in);
    if (!mdb::isNull(v)) {
      auto bytes = codec.encode(mdb::internal::valueColumnOf(l.reader.columns[i].info), v);
      // The codec may refuse (a character code page 1256 lacks, text too long); the column is
      // then left null, as a caller would have to.
      if (!bytes) v = std::monostate{};
      else raw[i] = {false, std::move(*bytes)};
      if (!jet4) v = keptInCodePage1256(v);
    }
    if (shapes[i].type == ColumnType::Boolean && mdb::isNull(v)) {
      v = false;
      raw[i] = {false, {0}};
    }
    values.push_back(std::move(v));
  }
  size_t padTo = 0;
  if (in.u8() & 1) padTo = in.u8();  // a rewrite in place asks for a row of a given size
  auto row = mdb::internal::RowCodec::encode(l.shape, l.rowColumns, raw, padTo);
  if (!row) return;  // too long for a row, or padding smaller than the row: refused, fine
  if (padTo > 0 && row->size() != padTo) finding("padded row has the wrong size", std::to_string(row->size()));

  // Copied out whole, the row gives back the stored bytes.
  auto back = mdb::internal::RowCodec::decode(l.shape, l.rowColumns, *row);
  if (!back) finding("the codec cannot read its own row", back.status().message());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (shapes[i].type == ColumnType::Boolean) continue;
    if ((*back)[i].isNull != raw[i].isNull || (!raw[i].isNull && (*back)[i].bytes != raw[i].bytes))
      finding("the row codec changed a column", l.reader.columns[i].info.name);
  }

  // Cracked in place, it gives back the values.
  const auto& format = jet4 ? mdb::internal::JetFormat::jet4() : mdb::internal::JetFormat::jet3();
  mdb::internal::RowCodec crack;
  const char* problem = "";
  if (!crack.crack(format, l.reader, mdb::internal::ByteView(row->data(), row->size()), problem))
    finding("cannot crack the encoded row", problem);
  mdb::internal::ValueDecoder decoder(*database(jet4), "fuzz");
  for (size_t i = 0; i < shapes.size(); ++i) {
    mdb::internal::ColumnBytes cb;
    if (!crack.column(l.reader.columns[i], cb, problem)) finding("reader cannot find a column", problem);
    Value got;
    auto st = decoder.decode(l.reader.columns[i], cb, got);
    if (!st.isOk()) finding("the decoder refuses an encoded value", st.message());
    if (!sameBits(got, values[i]))
      finding("value changed on the way through the file",
              l.reader.columns[i].info.name + ": wrote " + describe(values[i]) + ", read " + describe(got));
    // And the value bytes alone decode to the same value (the writer compares with them).
    if (!raw[i].isNull && shapes[i].type != ColumnType::Boolean) {
      Value w;
      auto wst = codec.decode(mdb::internal::valueColumnOf(l.reader.columns[i].info),
                              mdb::internal::ByteView(raw[i].bytes.data(), raw[i].bytes.size()), w);
      if (!wst.isOk() || !sameBits(w, values[i]))
        finding("the codec reads its own value bytes differently", l.reader.columns[i].info.name);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  const bool jet4 = data[0] & 1;
  const int which = (data[0] >> 1) & 3;
  const auto shapes = layoutShapes(which, jet4);
  const Layouts layouts = makeLayouts(shapes, jet4);
  std::span<const uint8_t> rest(data + 1, size - 1);

  decodeStored(layouts, jet4, rest);
  decodeText(rest);
  ByteSource in{rest.data(), rest.size()};
  roundTrip(shapes, layouts, jet4, in);
  return 0;
}
