// Index key bytes for the non-text column types (everything after the flag byte).
// Every encoding makes unsigned byte comparison of the keys follow the values' order.
#pragma once

#include <cstdint>

#include "mdb/value.h"

namespace mdb::keys {

// Byte (unsigned): the byte itself.
void appendByteKey(uint8_t value, bool ascending, Bytes& out);
// Integer, Long, Currency: big-endian two's complement of `width` bytes, sign bit inverted.
void appendIntegerKey(int64_t value, int width, bool ascending, Bytes& out);
// Single: the float's big-endian IEEE bytes, ordered as in appendDoubleKey.
void appendSingleKey(float value, bool ascending, Bytes& out);
// Double and Date/Time: big-endian IEEE bytes; positives get the sign bit set, negatives are
// inverted whole, so that larger values compare greater.
void appendDoubleKey(double value, bool ascending, Bytes& out);
// Boolean: a single byte, true sorting first in ascending order (true 00, false FF).
void appendBooleanKey(bool value, bool ascending, Bytes& out);
// Binary and GUID ("general binary"): 8-byte groups; a group with more data after it is followed
// by 09, the last group is zero-padded and followed by its real length. Descending inverts the
// data and the final length but not the 09 markers.
void appendBinaryKey(const Bytes& value, bool ascending, Bytes& out);
// GUID: its 16 bytes in text order (first three groups turned big-endian), as general binary.
void appendGuidKey(const Guid& value, bool ascending, Bytes& out);
// Numeric (Jet 4's "legacy" numeric keys): sign byte + 128-bit magnitude big-endian, inverted
// when (negative == ascending), then the sign byte forced to 00 (negative) or FF (otherwise).
void appendNumericKey(const Numeric& value, bool ascending, Bytes& out);

}  // namespace mdb::keys
