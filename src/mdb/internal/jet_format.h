// Every per-version offset and size of the file format, named once. Jet 3 (Access 95/97) and
// Jet 4 (Access 2000-2003) differ in page size, text encoding and almost every structure's layout;
// the rest of the engine asks this class instead of writing a number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mdb/jet_version.h"

namespace mdb {
namespace internal {

// Where the fields of an index page (type 0x03 node, 0x04 leaf) sit.
struct IndexPageLayout {
  uint32_t pageSize = 0;
  size_t freeSpaceOffset = 2;
  size_t ownerOffset = 4;
  size_t unknownOffset = 0;  // Jet 4 only: a dword Access leaves 0; kept as found
  size_t prevOffset = 0;
  size_t nextOffset = 0;
  size_t tailOffset = 0;
  size_t prefixOffset = 0;
  size_t prefixSize = 0;  // Jet 3 keeps the prefix length in one byte, Jet 4 in two
  size_t nodeMarkerOffset = 0;
  size_t maskOffset = 0;
  size_t maskBytes = 0;
  size_t firstEntryOffset = 0;

  // Entry bytes a page can hold: 1800 (Jet 3) / 3616 (Jet 4).
  size_t usableBytes() const { return pageSize - firstEntryOffset; }
  size_t maxPrefix() const { return prefixSize == 1 ? 0xFF : 0xFFFF; }
};

struct JetFormat {
  JetVersion version;
  const char* name;
  uint32_t pageSize;

  // Page 0: the database header.
  size_t headerMaskStart;  // first masked byte
  size_t headerMaskLength;
  size_t headerVersionOffset;
  size_t headerCodePageOffset;
  size_t headerSortOrderOffset;
  size_t headerEncryptionKeyOffset;
  size_t headerPasswordOffset;
  size_t headerPasswordLength;
  size_t headerCreationDateOffset;  // Jet 4 only; the password is further masked with it

  // Data pages (also long-value and usage-map holder pages).
  size_t dataPageFreeSpaceOffset;
  size_t dataPageOwnerOffset;
  size_t dataPageRowCountOffset;
  size_t dataPageRowTableOffset;  // also the data page header size
  size_t maxRowsPerPage;          // row numbers are one byte; Access stops at 255

  // Table definition: page header and fixed block, offsets into the joined definition stream.
  size_t tdefNextPageOffset;
  size_t tdefContinuationDataStart;  // continuation pages add their bytes from here on
  size_t tdefLengthOffset;
  size_t tdefRowCountOffset;
  size_t tdefAutoNumberOffset;
  size_t tdefTableTypeOffset;
  size_t tdefMaxColumnsOffset;
  size_t tdefVarColumnsOffset;
  size_t tdefColumnCountOffset;
  size_t tdefLogicalIndexCountOffset;
  size_t tdefRealIndexCountOffset;
  size_t tdefOwnedPagesMapOffset;
  size_t tdefFreeSpaceMapOffset;
  size_t tdefVariablePartStart;
  size_t tdefRealIndexStatsSize;

  // Column descriptor.
  size_t columnDescriptorSize;
  size_t colTypeOffset;
  size_t colNumberOffset;
  size_t colNumberAgainOffset;  // the column number written a second time
  size_t colVarIndexOffset;
  size_t colSortOrderOffset;
  size_t colSortVersionOffset;  // Jet 4 only (0 when absent)
  size_t colCodePageOffset;     // Jet 3 only (0 when absent)
  size_t colPrecisionOffset;    // Jet 4 Numeric
  size_t colScaleOffset;        // Jet 4 Numeric
  size_t colFlagsOffset;
  size_t colExtraFlagsOffset;  // Jet 4 only (0 when absent)
  size_t colFixedOffsetOffset;
  size_t colLengthOffset;

  // Names of columns and indexes: length prefix size; Jet 4 names are UCS-2.
  size_t nameLengthSize;

  // Real (physical) index block and logical index block.
  size_t realIndexBlockSize;
  size_t realIndexColumnsOffset;
  size_t realIndexUsageMapOffset;
  size_t realIndexRootPageOffset;
  size_t realIndexFlagsOffset;
  size_t logicalIndexBlockSize;
  size_t logicalIndexNumberOffset;
  size_t logicalIndexRealNumberOffset;
  size_t logicalIndexRelatedTableOffset;
  size_t logicalIndexRelatedRoleOffset;     // 1 referenced side, 2 referencing side, 0 none
  size_t logicalIndexRelatedIndexOffset;    // the other end's logical index, -1 none
  size_t logicalIndexCascadeUpdatesOffset;  // 1 cascade; ordinary indexes hold 4
  size_t logicalIndexCascadeDeletesOffset;  // 1 cascade, 2 set null; ordinary indexes hold 4
  size_t logicalIndexTypeOffset;

  // Rows.
  size_t rowColumnCountSize;  // also the size of var offsets, EOD and var count
  size_t maxRowSize;
  size_t maxLongValueRowSize;  // a long-value row alone on its page

  // Usage maps.
  size_t inlineMapBitmapBytes;    // bitmap bytes of an inline map row as Access writes it
  size_t referenceMapPageBits;    // pages covered by one type-0x05 bitmap page
  size_t referenceMapPageHeader;  // bytes before the bitmap on a type-0x05 page
  size_t referenceMapPointers;    // map-page pointers in a reference map row as Access writes it

  // Index pages.
  IndexPageLayout indexPage;

  static const JetFormat& jet3();
  static const JetFormat& jet4();
  static const JetFormat* forVersionByte(uint8_t versionByte);

  static const JetFormat& forJet4(bool isJet4) { return isJet4 ? JetFormat::jet4() : JetFormat::jet3(); }

  bool isJet4() const { return version == JetVersion::Jet4; }
  // Free bytes on a data page with no rows.
  uint32_t emptyPageFree() const { return static_cast<uint32_t>(pageSize - dataPageRowTableOffset); }
};

// Page types (byte 0 of every page).
enum PageType : uint8_t {
  kPageHeader = 0x00,
  kPageData = 0x01,
  kPageTableDefinition = 0x02,
  kPageIndexNode = 0x03,
  kPageIndexLeaf = 0x04,
  kPageUsageMap = 0x05,
};

// Flags of an entry in a data page's row offset table.
constexpr uint16_t kRowDeletedFlag = 0x8000;
constexpr uint16_t kRowOverflowFlag = 0x4000;
constexpr uint16_t kRowOffsetMask = 0x1FFF;

// The owner field of long-value pages holds the ASCII bytes "LVAL".
constexpr uint32_t kLongValuePageMarker = 0x4C41564C;

// Column flags (the flags byte of a column descriptor).
constexpr uint8_t kColumnFixedLength = 0x01;
constexpr uint8_t kColumnAutoNumber = 0x04;
constexpr uint8_t kColumnAutoGuid = 0x40;
constexpr uint8_t kColumnHyperlink = 0x80;
constexpr uint8_t kColumnCompressedUnicode = 0x01;  // Jet 4 extra flags

}  // namespace internal
}  // namespace mdb
