/*
 * Encodes non-text column values so that comparing the key bytes as unsigned follows the column's
 * order. The signed types go out big-endian with the sign bit adjusted, and complementing the
 * bytes reverses the direction. Output is appended to a buffer that may already hold earlier
 * columns, so each complement starts at the size recorded on entry. GUIDs are reordered and then
 * share the binary encoding.
 */
#include "mdb/keys/fixed_value_keys.h"

#include <bit>
#include <cstring>

namespace mdb::keys {

namespace {

void invert(Bytes& out, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) out[i] = static_cast<uint8_t>(~out[i]);
}

void appendBigEndian(uint64_t bits, int width, Bytes& out) {
  for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// Shared by Single and Double: `bits` holds the IEEE pattern in its low `width` bytes.
void appendFloatBits(uint64_t bits, int width, bool ascending, Bytes& out) {
  const size_t start = out.size();
  appendBigEndian(bits, width, out);
  // Ascending, 1.0f (3F800000) becomes BF800000 and -1.0f (BF800000) is complemented to 407FFFFF,
  // so it sorts lower. Descending, the positive is complemented instead, giving 407FFFFF against
  // an unchanged BF800000.
  const bool negative = (out[start] & 0x80) != 0;
  if (!negative) out[start] ^= 0x80;
  if (negative == ascending) invert(out, start, out.size());
}

}  // namespace

void appendByteKey(uint8_t value, bool ascending, Bytes& out) {
  out.push_back(ascending ? value : static_cast<uint8_t>(~value));
}

void appendIntegerKey(int64_t value, int width, bool ascending, Bytes& out) {
  const size_t start = out.size();
  appendBigEndian(static_cast<uint64_t>(value), width, out);
  // Flipping the sign bit puts negatives below positives: at width 2, -1, 0 and 1 become 7FFF,
  // 8000 and 8001.
  out[start] ^= 0x80;
  if (!ascending) invert(out, start, out.size());
}

void appendSingleKey(float value, bool ascending, Bytes& out) {
  appendFloatBits(std::bit_cast<uint32_t>(value), 4, ascending, out);
}

void appendDoubleKey(double value, bool ascending, Bytes& out) {
  appendFloatBits(std::bit_cast<uint64_t>(value), 8, ascending, out);
}

void appendBooleanKey(bool value, bool ascending, Bytes& out) { out.push_back(value == ascending ? 0x00 : 0xFF); }

void appendBinaryKey(const Bytes& value, bool ascending, Bytes& out) {
  constexpr size_t kGroup = 8;
  constexpr uint8_t kMoreFollows = 0x09;
  size_t pos = 0;
  // The strict comparison leaves a full last group to the tail, so 8 bytes end in 08, while 9
  // bytes give a group, 09, one byte, seven zeros and 01. As 09 exceeds every final length, a
  // longer value sorts after its own prefix; descending, it is below the inverted lengths F7 to FE
  // and sorts first.
  while (value.size() - pos > kGroup) {
    const size_t start = out.size();
    out.insert(out.end(), value.begin() + pos, value.begin() + pos + kGroup);
    if (!ascending) invert(out, start, out.size());
    out.push_back(kMoreFollows);
    pos += kGroup;
  }
  const size_t rest = value.size() - pos;
  if (rest == 0) return;  // an empty value is the flag byte alone
  const size_t start = out.size();
  out.insert(out.end(), value.begin() + pos, value.end());
  out.insert(out.end(), kGroup - rest, 0x00);
  out.push_back(static_cast<uint8_t>(rest));
  if (!ascending) invert(out, start, out.size());
}

void appendGuidKey(const Guid& value, bool ascending, Bytes& out) {
  const auto& b = value.bytes;
  // Sixteen bytes make two groups, so a GUID takes 18 key bytes.
  Bytes textOrder = {b[3], b[2], b[1],  b[0],  b[5],  b[4],  b[7],  b[6],
                     b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
  appendBinaryKey(textOrder, ascending, out);
}

void appendNumericKey(const Numeric& value, bool ascending, Bytes& out) {
  const size_t start = out.size();
  // A stored "minus zero" is zero: the key follows the number, not the sign byte.
  const bool negative = value.negative && value.magnitude != 0;
  out.push_back(negative ? 0x80 : 0x00);
  // The helper takes 64 bits at a time, so the high half must go first.
  appendBigEndian(static_cast<uint64_t>(value.magnitude >> 64), 8, out);
  appendBigEndian(static_cast<uint64_t>(value.magnitude), 8, out);
  if (negative == ascending) invert(out, start, out.size());
  out[start] = negative ? 0x00 : 0xFF;
}

}  // namespace mdb::keys
