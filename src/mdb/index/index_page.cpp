/*
 * Keeps a page's entries as one run of bytes plus the end offset of each entry, and converts
 * between that and the page image. parse cuts the entry area at the bits set in the mask and
 * restores the shared prefix; edits then work on whole entries, and serialize chooses a prefix
 * again and rebuilds the mask. The end offsets rise strictly and the last equals the length of the
 * run. Positions are not range-checked, and callers must insert in leaf-form order because the
 * search and the prefix choice depend on it.
 */
#include "mdb/index/index_page.h"

#include <algorithm>
#include <cstring>

#include "mdb/internal/little_endian.h"

namespace mdb::index {

namespace {

size_t commonPrefix(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

// The high byte comes first so that a plain byte comparison orders pointers by page and then by
// row: page 70000, row 2 becomes 01 11 70 02.
void appendRowPointer(uint32_t page, uint8_t row, Bytes& out) {
  out.push_back(static_cast<uint8_t>(page >> 16));
  out.push_back(static_cast<uint8_t>(page >> 8));
  out.push_back(static_cast<uint8_t>(page));
  out.push_back(row);
}

// Comparing the whole forms at once would set a short key's pointer bytes against key bytes of a
// longer one. With keys 7F 10 and 7F 10 05 the shared two bytes tie and the shorter key sorts
// first, whatever its pointer holds. A form under four bytes is treated as having an empty key.
int compareLeafForms(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  // Split off the row pointers: keys compare first, whatever their lengths.
  const size_t ak = a.size() >= kRowPointerSize ? a.size() - kRowPointerSize : 0;
  const size_t bk = b.size() >= kRowPointerSize ? b.size() - kRowPointerSize : 0;
  const size_t n = std::min(ak, bk);
  // Skips memcmp for an empty key, where a span's data pointer may be null.
  if (n > 0) {
    if (int c = std::memcmp(a.data(), b.data(), n); c != 0) return c;
  }
  if (ak != bk) return ak < bk ? -1 : 1;
  const size_t ap = a.size() - ak, bp = b.size() - bk;
  if (ap != bp) return ap < bp ? -1 : 1;
  return ap == 0 ? 0 : std::memcmp(a.data() + ak, b.data() + bk, ap);
}

uint32_t readBigEndian32(std::span<const uint8_t> p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The span points into bytes_, so an insert, erase or clear invalidates it.
std::span<const uint8_t> IndexPage::entry(size_t i) const {
  const size_t start = i == 0 ? 0 : ends_[i - 1];
  return std::span<const uint8_t>(bytes_.data() + start, ends_[i] - start);
}

// Dropping the child pointer lets node and leaf entries be compared with the same target.
std::span<const uint8_t> IndexPage::leafForm(size_t i) const {
  auto e = entry(i);
  return leaf ? e : e.first(e.size() - kChildPointerSize);
}

std::span<const uint8_t> IndexPage::key(size_t i) const {
  auto e = entry(i);
  return e.first(e.size() - pointerSize());
}

uint32_t IndexPage::child(size_t i) const {
  auto e = entry(i);
  return readBigEndian32(e.last(kChildPointerSize));
}

// A binary search that is right only while entries are in order. On a node page a result of
// count() means the target lies beyond every listed child, which leaves the tail page.
size_t IndexPage::lowerBound(std::span<const uint8_t> target) const {
  size_t lo = 0, hi = count();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (compareLeafForms(leafForm(mid), target) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// Position count() appends. With ends 5 and 9, inserting 3 bytes at position 1 puts them at offset
// 5 and gives ends 5, 8 and 12; every later end has to move by the same amount.
void IndexPage::insert(size_t i, std::span<const uint8_t> e) {
  const size_t at = i == 0 ? 0 : ends_[i - 1];
  bytes_.insert(bytes_.begin() + at, e.begin(), e.end());
  ends_.insert(ends_.begin() + i, static_cast<uint32_t>(at + e.size()));
  for (size_t k = i + 1; k < ends_.size(); ++k) ends_[k] += static_cast<uint32_t>(e.size());
}

void IndexPage::erase(size_t i) {
  const size_t start = i == 0 ? 0 : ends_[i - 1];
  const size_t size = ends_[i] - start;
  bytes_.erase(bytes_.begin() + start, bytes_.begin() + start + size);
  ends_.erase(ends_.begin() + i);
  for (size_t k = i; k < ends_.size(); ++k) ends_[k] -= static_cast<uint32_t>(size);
}

void IndexPage::replace(size_t i, std::span<const uint8_t> e) {
  Bytes copy(e.begin(), e.end());  // e may point into this page
  erase(i);
  insert(i, copy);
}

void IndexPage::clear() {
  bytes_.clear();
  ends_.clear();
}

// Entries that fit exactly still get prefix 0. Since the entries are sorted, whatever the first
// and last keys share is shared by all keys between them. Keys exclude the pointers, so
// compression never reaches into pointer bytes.
size_t IndexPage::prefixLength(const IndexPageLayout& layout) const {
  if (count() < 2 || bytes_.size() <= layout.usableBytes()) return 0;
  return std::min(commonPrefix(key(0), key(count() - 1)), layout.maxPrefix());
}

// The first entry is stored whole and the others drop the prefix: 10 entries of 400 bytes in total
// with prefix 6 take 400 - 9 * 6 = 346 bytes.
size_t IndexPage::storedBytes(const IndexPageLayout& layout) const {
  const size_t prefix = prefixLength(layout);
  return bytes_.size() - (count() > 0 ? (count() - 1) * prefix : 0);
}

Result<IndexPage> IndexPage::parse(const IndexPageLayout& layout, uint32_t number, std::span<const uint8_t> p,
                                   const std::string& where) {
  auto corrupt = [&](const std::string& what) {
    return Status::error(ErrorCode::Corrupt, where + ", index page " + std::to_string(number) + ": " + what);
  };
  if (p.size() != layout.pageSize) return corrupt("page has the wrong size");
  if (p[0] != internal::kPageIndexNode && p[0] != internal::kPageIndexLeaf)
    return corrupt("not an index page (type " + std::to_string(p[0]) + ")");
  IndexPage page;
  page.number = number;
  page.leaf = p[0] == internal::kPageIndexLeaf;
  page.owner = internal::get32(p.data() + layout.ownerOffset);
  // An offset of zero means the layout has no such field, and the word stays 0.
  if (layout.unknownOffset) page.unknownWord = internal::get32(p.data() + layout.unknownOffset);
  page.prev = internal::get32(p.data() + layout.prevOffset);
  page.next = internal::get32(p.data() + layout.nextOffset);
  page.tail = internal::get32(p.data() + layout.tailOffset);
  const size_t prefix = layout.prefixSize == 1 ? p[layout.prefixOffset]
                                               : size_t(p[layout.prefixOffset] | p[layout.prefixOffset + 1] << 8);
  const size_t usable = layout.usableBytes();
  const uint8_t* area = p.data() + layout.firstEntryOffset;
  size_t start = 0;
  // Bit n marks an entry ending n bytes into the entry area, and the next entry starts there. Bits
  // 9 and 15 give stored pieces of 9 and 6 bytes; with prefix 4 the second entry becomes 10 bytes
  // long.
  for (size_t byte = 0; byte < layout.maskBytes; ++byte) {
    const uint8_t bits = p[layout.maskOffset + byte];
    if (bits == 0) continue;
    for (int bit = 0; bit < 8; ++bit) {
      if (!((bits >> bit) & 1)) continue;
      const size_t end = byte * 8 + bit;
      if (end > usable) return corrupt("entry mask runs past the page");
      // Bits are visited in rising order, so only bit 0 of the mask can cause this.
      if (end <= start) return corrupt("empty entry in the entry mask");
      const bool first = page.ends_.empty();
      if (!first && prefix > 0)
        page.bytes_.insert(page.bytes_.end(), page.bytes_.begin(), page.bytes_.begin() + prefix);
      page.bytes_.insert(page.bytes_.end(), area + start, area + end);
      // Checked at the first entry because later entries take their prefix from its bytes.
      if (first && page.bytes_.size() < prefix) return corrupt("first entry shorter than the shared prefix");
      page.ends_.push_back(static_cast<uint32_t>(page.bytes_.size()));
      // key, leafForm and child subtract pointer sizes without checking, so a shorter entry would
      // make those lengths wrap around.
      if (page.entry(page.count() - 1).size() < page.pointerSize()) return corrupt("entry shorter than its pointers");
      start = end;
    }
  }
  return page;
}

void IndexPage::serialize(const IndexPageLayout& layout, std::vector<uint8_t>& out) const {
  // The mask bits are only ORed in below, so the image has to start as zeros.
  out.assign(layout.pageSize, 0);
  const size_t prefix = prefixLength(layout);
  out[0] = leaf ? internal::kPageIndexLeaf : internal::kPageIndexNode;
  out[1] = 0x01;
  const size_t stored = storedBytes(layout);
  // Held at 0 when the entries do not fit, since the unsigned subtraction would wrap.
  const size_t free = stored <= layout.usableBytes() ? layout.usableBytes() - stored : 0;
  out[layout.freeSpaceOffset] = static_cast<uint8_t>(free);
  out[layout.freeSpaceOffset + 1] = static_cast<uint8_t>(free >> 8);
  internal::put32(out.data() + layout.ownerOffset, owner);
  if (layout.unknownOffset) internal::put32(out.data() + layout.unknownOffset, unknownWord);
  internal::put32(out.data() + layout.prevOffset, prev);
  internal::put32(out.data() + layout.nextOffset, next);
  // A leaf is written with tail 0 whatever the field holds.
  internal::put32(out.data() + layout.tailOffset, leaf ? 0 : tail);
  out[layout.prefixOffset] = static_cast<uint8_t>(prefix);
  if (layout.prefixSize == 2) out[layout.prefixOffset + 1] = static_cast<uint8_t>(prefix >> 8);
  out[layout.nodeMarkerOffset] = leaf ? 0 : 1;
  size_t at = 0;
  for (size_t i = 0; i < count(); ++i) {
    auto e = entry(i);
    const size_t skip = i == 0 ? 0 : prefix;
    const size_t n = e.size() - skip;
    if (at + n > layout.usableBytes()) break;  // callers write only pages that fit
    std::memcpy(out.data() + layout.firstEntryOffset + at, e.data() + skip, n);
    at += n;
    // Set after moving on, so the bit marks the entry's end: an entry ending at offset 9 sets bit
    // 1 of mask byte 1.
    out[layout.maskOffset + at / 8] |= static_cast<uint8_t>(1u << (at % 8));
  }
}

}  // namespace mdb::index
