// One B-tree (a real index) changed entry by entry, the way Access shapes its trees:
// - entries in order of key bytes, then row pointer;
// - a node page has one entry per child, holding a copy of the last entry below that child plus the
//   child's page, except its last child, which is named only in the page's tail field (a node with
//   a single child keeps it as an ordinary entry);
// - leaves are linked from first to last; node pages only to siblings under the same parent;
// - the root page never moves: when it overflows its content moves down into new pages;
// - a page that overflows is split; a key appended past the end of the tree starts a new page on
//   the right, so ascending inserts fill pages and touch only the right edge, as Access does;
// - a page that becomes empty leaves the tree and is given back (except the root, which stays as
//   an empty leaf).
// Every page changed is written through the store at once; nothing is cached across calls, so the
// store's transaction always holds the truth.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mdb/index/index_page.h"
#include "mdb/index/index_page_store.h"
#include "mdb/status.h"

namespace mdb::index {

class IndexTree {
 public:
  // `where` starts every message: "file F, table T, index 'X'".
  IndexTree(const IndexPageLayout& layout, IndexPageStore& store, IndexPageOwner owner, uint32_t rootPage,
            std::string where);

  // Adds an entry given in leaf form (key + row pointer). An identical entry already present is Corrupt.
  Status insert(std::span<const uint8_t> entry);
  // Removes the entry equal to this one (key and row pointer); NotFound when there is none.
  Status remove(std::span<const uint8_t> entry);
  Result<bool> contains(std::span<const uint8_t> entry);
  // The row pointers (4 bytes each) of the entries with exactly this key, in order, at most `limit`.
  Result<std::vector<Bytes>> rowsWithKey(std::span<const uint8_t> key, size_t limit);

  // The longest entry (leaf form) a page can take, with room left for a node entry's child page.
  size_t maxEntrySize() const { return layout_.usableBytes() - kChildPointerSize; }

 private:
  struct Step {
    IndexPage page;
    size_t childPos = 0;  // among the page's children: entries first, then the tail
  };
  struct Child {
    uint32_t page = 0;
    std::optional<Bytes> max;  // leaf form of the last entry below; unknown only for a tail
  };
  using Piece = Child;  // a page that takes the place of a changed child, with its new max if it changed

  Result<IndexPage> load(uint32_t page);
  Status write(const IndexPage& page);
  Result<IndexPage> descend(std::span<const uint8_t> target, std::vector<Step>& path);
  static std::vector<Child> childrenOf(const IndexPage& node);
  static bool isLastChild(const Step& step);
  Result<Bytes> subtreeMax(uint32_t page);
  Status ensureMax(Child& child);
  Result<IndexPage> buildNode(const IndexPage& header, std::vector<Child>& children, size_t from, size_t to);

  // Writes a changed page (splitting or removing it as needed) and says what its parent must now
  // record for it. The root is handled here completely; for it the result is always empty.
  Result<std::vector<Piece>> placeLeaf(IndexPage& page, bool isRoot, bool maxChanged, bool append);
  Result<std::vector<Piece>> placeNode(IndexPage& header, const IndexPage* original, std::vector<Child>& children,
                                       bool isRoot, bool maxChanged, bool append, bool childrenAreLeaves);
  Status settle(std::vector<Step>& path, IndexPage& leaf, bool maxChanged, bool append);

  // Splits [0, n) into ranges that each fit a page. `fits(from, to)` tests one range.
  template <typename Fits>
  static std::vector<std::pair<size_t, size_t>> splitRanges(size_t n, bool append, const std::vector<size_t>& sizes,
                                                            Fits&& fits);
  Status unlinkAndFree(const IndexPage& page);
  Status linkPieces(std::vector<IndexPage>& pieces, uint32_t prev, uint32_t next, bool fixNextNeighbour);
  Status separateChildren(uint32_t left, uint32_t right);
  Status corrupt(const std::string& what) const;

  const IndexPageLayout& layout_;
  IndexPageStore& store_;
  IndexPageOwner owner_;
  uint32_t root_;
  std::string where_;
  std::vector<uint8_t> buffer_;
};

}  // namespace mdb::index
