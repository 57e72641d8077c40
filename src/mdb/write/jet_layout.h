// Every offset and size the writer needs, named once per Jet version. The writer keeps its own
// table of them (rather than reaching into the reader's internals) so that a write never depends
// on how the read side chooses to cache or interpret a structure.
#pragma once

#include <cstdint>

#include "mdb/internal/row_pointer.h"

namespace mdb::write {

struct JetLayout {
  bool jet4 = true;
  uint32_t pageSize = 4096;

  // Data pages (also long-value pages, usage-map holders, page 1).
  uint32_t dataRowCountOffset = 12;  // rows in the offset table
  uint32_t dataHeaderSize = 14;      // where the offset table starts
  uint32_t maxRowsPerPage = 255;     // row numbers are one byte; Access stops at 255
  uint32_t maxRowSize = 4060;
  uint32_t maxLongValueRowSize = 4076;

  // Table definition (first page, logical offsets in the concatenated stream).
  uint32_t tdefRowCount = 16;
  uint32_t tdefAutoNumber = 20;
  uint32_t tdefTableType = 40;
  uint32_t tdefMaxColumns = 41;
  uint32_t tdefVarColumns = 43;
  uint32_t tdefColumnCount = 45;
  uint32_t tdefLogicalIndexCount = 47;
  uint32_t tdefRealIndexCount = 51;
  uint32_t tdefOwnedMap = 55;
  uint32_t tdefFreeMap = 59;
  uint32_t tdefVariablePart = 63;
  uint32_t realIndexStatSize = 12;
  uint32_t columnDescriptorSize = 25;
  uint32_t realIndexBlockSize = 52;
  uint32_t logicalIndexBlockSize = 28;

  // Column descriptor fields.
  uint32_t colType = 0;
  uint32_t colNumber = 5;
  uint32_t colVarIndex = 7;
  uint32_t colNumberAgain = 9;
  uint32_t colSortOrder = 11;  // Jet 4: precision/scale for Numeric overlap this field
  uint32_t colCodePage = 0;    // Jet 3 only
  uint32_t colFlags = 15;
  uint32_t colExtraFlags = 16;  // Jet 4 only
  uint32_t colFixedOffset = 21;
  uint32_t colLength = 23;

  // Usage maps.
  uint32_t inlineMapBytes = 64;       // bitmap bytes in a standard inline map row
  uint32_t referenceMapPointers = 17; // map-page pointers in a standard reference map row

  static const JetLayout& forVersion(bool jet4);

  uint32_t emptyPageFree() const { return pageSize - dataHeaderSize; }
  uint32_t mapPageSpan() const { return (pageSize - 4) * 8; }
};

inline const JetLayout& JetLayout::forVersion(bool jet4) {
  static const JetLayout j4{};
  static const JetLayout j3 = [] {
    JetLayout l;
    l.jet4 = false;
    l.pageSize = 2048;
    l.dataRowCountOffset = 8;
    l.dataHeaderSize = 10;
    l.maxRowSize = 2012;
    l.maxLongValueRowSize = 2032;
    l.tdefRowCount = 12;
    l.tdefAutoNumber = 16;
    l.tdefTableType = 20;
    l.tdefMaxColumns = 21;
    l.tdefVarColumns = 23;
    l.tdefColumnCount = 25;
    l.tdefLogicalIndexCount = 27;
    l.tdefRealIndexCount = 31;
    l.tdefOwnedMap = 35;
    l.tdefFreeMap = 39;
    l.tdefVariablePart = 43;
    l.realIndexStatSize = 8;
    l.columnDescriptorSize = 18;
    l.realIndexBlockSize = 39;
    l.logicalIndexBlockSize = 20;
    l.colType = 0;
    l.colNumber = 1;
    l.colVarIndex = 3;
    l.colNumberAgain = 5;
    l.colSortOrder = 9;
    l.colCodePage = 11;
    l.colFlags = 13;
    l.colExtraFlags = 0;
    l.colFixedOffset = 14;
    l.colLength = 16;
    l.inlineMapBytes = 128;
    l.referenceMapPointers = 33;
    return l;
  }();
  return jet4 ? j4 : j3;
}

// Little-endian helpers over raw page bytes; callers check bounds before calling.
inline uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The one row pointer type, shared with the reader.
using internal::RowPointer;

}  // namespace mdb::write
