// One index page (type 0x03 node, 0x04 leaf) in memory: header links, entries with any shared
// prefix restored, and the way back to bytes. Entries are kept whole; the prefix compression is
// chosen again each time the page is written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "mdb/internal/jet_format.h"
#include "mdb/status.h"
#include "mdb/value.h"

namespace mdb::index {

using internal::IndexPageLayout;

// An entry is the key, then the data row it names (3-byte page big-endian, row byte); a node
// entry adds its child page (4 bytes big-endian). "Leaf form" means key + row pointer: what a
// node entry says about the last entry of its child.
inline constexpr size_t kRowPointerSize = 4;
inline constexpr size_t kChildPointerSize = 4;

// Appends the 4 row-pointer bytes of an entry. The page must fit in 3 bytes.
void appendRowPointer(uint32_t page, uint8_t row, Bytes& out);
// Order of entries in leaf form: unsigned key bytes (a shorter key that is a prefix of a longer one
// first), then the row pointer. <0, 0, >0 like memcmp.
int compareLeafForms(std::span<const uint8_t> a, std::span<const uint8_t> b);
uint32_t readBigEndian32(std::span<const uint8_t> bytes);

class IndexPage {
 public:
  uint32_t number = 0;
  bool leaf = true;
  uint32_t owner = 0;
  uint32_t prev = 0;
  uint32_t next = 0;
  uint32_t tail = 0;  // node pages: the last child, which has no entry of its own
  uint32_t unknownWord = 0;

  size_t count() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  size_t pointerSize() const { return leaf ? kRowPointerSize : kRowPointerSize + kChildPointerSize; }
  std::span<const uint8_t> entry(size_t i) const;
  // The entry without a node's child pointer.
  std::span<const uint8_t> leafForm(size_t i) const;
  std::span<const uint8_t> key(size_t i) const;
  uint32_t child(size_t i) const;  // node pages only
  size_t totalBytes() const { return bytes_.size(); }

  // First entry whose leaf form is >= target (count() when none).
  size_t lowerBound(std::span<const uint8_t> target) const;

  void insert(size_t i, std::span<const uint8_t> entry);
  void erase(size_t i);
  void replace(size_t i, std::span<const uint8_t> entry);
  void clear();
  void append(std::span<const uint8_t> entry) { insert(count(), entry); }

  // The shared-prefix length the page is written with. Access writes 0 while the entries fit whole
  // and otherwise the common prefix of the first and last keys (every Access-made page seen
  // follows this rule), so a page written here looks like one Access wrote with the same entries.
  size_t prefixLength(const IndexPageLayout& layout) const;
  size_t storedBytes(const IndexPageLayout& layout) const;
  bool fits(const IndexPageLayout& layout) const { return storedBytes(layout) <= layout.usableBytes(); }

  // Reads a page. Structural faults are Corrupt errors that start with `where`.
  static Result<IndexPage> parse(const IndexPageLayout& layout, uint32_t number, std::span<const uint8_t> page,
                                 const std::string& where);
  // The page image: header fields, free space, prefix, node marker, entry mask, entries, zeros.
  void serialize(const IndexPageLayout& layout, std::vector<uint8_t>& out) const;

 private:
  Bytes bytes_;                 // entries back to back, whole
  std::vector<uint32_t> ends_;  // end offset of each entry in bytes_
};

}  // namespace mdb::index
