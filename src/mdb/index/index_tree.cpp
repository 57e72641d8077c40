/*
 * Looks up, adds and removes single entries in one B-tree held in database pages. A change walks
 * from the root to a leaf, keeping the nodes it passes in a path, edits the leaf in memory, then
 * climbs back along the path, replacing the changed child in its parent by the pages that now
 * stand for it. The climb ends early once the parent's record is still right. Children are written
 * before their parents, which later steps rely on when they read a child's last key back from the
 * store. One buffer serves reads and writes, so calls on one object must not overlap.
 */
#include "mdb/index/index_tree.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace mdb::index {

namespace {

// Trees deeper than this do not occur (each level multiplies the entries by dozens or more); a
// deeper walk means a cycle in a corrupt file.
constexpr size_t kMaxDepth = 32;

// Child pointers in node entries are stored high byte first: page 258 is appended as 00 00 01 02.
void appendBigEndian32(uint32_t v, Bytes& out) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// Copies identity and sibling links but no entries or tail, so the caller fills the content
// afresh. The leaf flag is a parameter because the root changes kind while keeping its page
// number.
IndexPage emptyLike(const IndexPage& header, bool leaf) {
  IndexPage p;
  p.number = header.number;
  p.owner = header.owner;
  p.unknownWord = header.unknownWord;
  p.prev = header.prev;
  p.next = header.next;
  p.leaf = leaf;
  return p;
}

// Sibling links are not compared. That is enough for placeNode, whose rebuilt page takes its links
// from the page it is compared with.
bool sameContent(const IndexPage& a, const IndexPage& b) {
  if (a.leaf != b.leaf || a.tail != b.tail || a.count() != b.count()) return false;
  for (size_t i = 0; i < a.count(); ++i) {
    auto x = a.entry(i), y = b.entry(i);
    if (x.size() != y.size() || !std::equal(x.begin(), x.end(), y.begin())) return false;
  }
  return true;
}

}  // namespace

IndexTree::IndexTree(const IndexPageLayout& layout, IndexPageStore& store, IndexPageOwner owner, uint32_t rootPage,
                     std::string where)
    : layout_(layout), store_(store), owner_(owner), root_(rootPage), where_(std::move(where)) {}

Status IndexTree::corrupt(const std::string& what) const {
  return Status::error(ErrorCode::Corrupt, where_ + ": " + what);
}

// Page reads in this class come through here, so a stray pointer to page 0 or into another table's
// index is reported as corruption before its content is used.
Result<IndexPage> IndexTree::load(uint32_t page) {
  if (page == 0) return corrupt("index page pointer 0");
  MDB_TRY(store_.readPage(page, buffer_));
  auto parsed = IndexPage::parse(layout_, page, buffer_, where_);
  if (!parsed) return parsed.status();
  if (parsed->owner != owner_.tableDefinitionPage)
    return corrupt("index page " + std::to_string(page) + " belongs to table definition " +
                   std::to_string(parsed->owner));
  return parsed;
}

Status IndexTree::write(const IndexPage& page) {
  page.serialize(layout_, buffer_);
  return store_.writePage(page.number, buffer_);
}

// The order, entries first and then the tail, is the numbering Step::childPos uses. Three entries
// and a tail give positions 0 to 3, with the tail at 3 and its last key left unknown, since the
// node does not record it.
std::vector<IndexTree::Child> IndexTree::childrenOf(const IndexPage& node) {
  std::vector<Child> children;
  children.reserve(node.count() + 1);
  for (size_t i = 0; i < node.count(); ++i) {
    auto form = node.leafForm(i);
    children.push_back({node.child(i), Bytes(form.begin(), form.end())});
  }
  if (node.tail != 0) children.push_back({node.tail, std::nullopt});
  return children;
}

bool IndexTree::isLastChild(const Step& step) {
  const size_t children = step.page.count() + (step.page.tail != 0 ? 1 : 0);
  return step.childPos + 1 == children;
}

// A node entry holds the last key below its child, so the first entry not less than the target
// names the child whose range covers it. The path receives the nodes from the root down without
// the leaf; it stays empty when the root itself is a leaf.
Result<IndexPage> IndexTree::descend(std::span<const uint8_t> target, std::vector<Step>& path) {
  uint32_t number = root_;
  for (size_t depth = 0; depth < kMaxDepth; ++depth) {
    auto page = load(number);
    if (!page) return page.status();
    if (page->leaf) return page;
    const size_t n = page->count();
    size_t pos = page->lowerBound(target);
    uint32_t child = 0;
    if (pos < n) {
      child = page->child(pos);
    } else if (page->tail != 0) {
      // Here pos equals n, which is the tail's position in childrenOf.
      child = page->tail;
    } else if (n > 0) {
      pos = n - 1;  // past the last key: the last child's range grows
      child = page->child(pos);
    } else {
      return corrupt("node page " + std::to_string(number) + " has no children");
    }
    path.push_back({std::move(*page), pos});
    number = child;
  }
  return corrupt("index tree deeper than " + std::to_string(kMaxDepth) + " levels (a cycle?)");
}

// Follows tail pointers down, because a tail's last key is not recorded in its node. The first
// node without a tail ends the walk early: its last entry already holds a copy of the wanted key.
Result<Bytes> IndexTree::subtreeMax(uint32_t number) {
  for (size_t depth = 0; depth < kMaxDepth; ++depth) {
    auto page = load(number);
    if (!page) return page.status();
    if (page->leaf) {
      if (page->empty()) return corrupt("leaf page " + std::to_string(number) + " below a node is empty");
      auto last = page->leafForm(page->count() - 1);
      return Bytes(last.begin(), last.end());
    }
    if (page->tail != 0) {
      number = page->tail;
      continue;
    }
    if (page->empty()) return corrupt("node page " + std::to_string(number) + " has no children");
    auto last = page->leafForm(page->count() - 1);
    return Bytes(last.begin(), last.end());
  }
  return corrupt("index tree deeper than " + std::to_string(kMaxDepth) + " levels (a cycle?)");
}

// Fills the key in only when it is missing, and keeps it in the child so that repeated buildNode
// calls over the same list do not walk the pages again.
Status IndexTree::ensureMax(Child& child) {
  if (child.max) return Status::ok();
  auto max = subtreeMax(child.page);
  if (!max) return max.status();
  child.max = std::move(*max);
  return Status::ok();
}

// Builds a page in memory from children [from, to), which must not be empty. Four children become
// three entries plus a tail; the tail's key is not needed, so it is not looked up here.
Result<IndexPage> IndexTree::buildNode(const IndexPage& header, std::vector<Child>& children, size_t from, size_t to) {
  IndexPage page = emptyLike(header, false);
  Bytes entry;
  auto add = [&](Child& c) -> Status {
    MDB_TRY(ensureMax(c));
    entry = *c.max;
    appendBigEndian32(c.page, entry);
    page.append(entry);
    return Status::ok();
  };
  if (to - from == 1) {
    MDB_TRY(add(children[from]));
  } else {
    for (size_t i = from; i + 1 < to; ++i) MDB_TRY(add(children[i]));
    page.tail = children[to - 1].page;
  }
  return page;
}

// Returns consecutive ranges that cover [0, n) in order. A range that does not fit is halved by
// bytes, not by count, until its parts fit; a single item is accepted without a test, which ends
// the recursion.
template <typename Fits>
std::vector<std::pair<size_t, size_t>> IndexTree::splitRanges(size_t n, bool append, const std::vector<size_t>& sizes,
                                                              Fits&& fits) {
  // Appending past the end: keep the full page full and start the next one, as Access does.
  if (append && n >= 2 && fits(0, n - 1) && fits(n - 1, n)) return {{0, n - 1}, {n - 1, n}};
  std::vector<std::pair<size_t, size_t>> out;
  auto split = [&](auto&& self, size_t lo, size_t hi) -> void {
    if (hi - lo <= 1 || fits(lo, hi)) {
      out.emplace_back(lo, hi);
      return;
    }
    size_t total = 0;
    for (size_t i = lo; i < hi; ++i) total += sizes[i];
    // Items move left while the left side stays within half the bytes. Sizes 10, 10, 30, 10 total
    // 60: the first two make 20, the third would make 50 and pass 30, so mid is 2.
    size_t mid = lo, sum = 0;
    while (mid < hi - 1 && sum + sizes[mid] <= total / 2) sum += sizes[mid++];
    // Both sides must get an item, or the recursion would repeat the same range forever. Sizes 50,
    // 10 leave mid at lo, since 50 is over half of 60; the clamp moves it to lo + 1.
    mid = std::clamp(mid, lo + 1, hi - 1);
    self(self, lo, mid);
    self(self, mid, hi);
  };
  split(split, 0, n);
  return out;
}

// Sets the links in memory and leaves writing the pieces to the caller. The pieces must have their
// final page numbers by now. The previous neighbour needs no change, because the first piece of a
// page other than the root keeps the old number.
Status IndexTree::linkPieces(std::vector<IndexPage>& pieces, uint32_t prev, uint32_t next, bool fixNextNeighbour) {
  for (size_t i = 0; i < pieces.size(); ++i) {
    pieces[i].prev = i == 0 ? prev : pieces[i - 1].number;
    pieces[i].next = i + 1 < pieces.size() ? pieces[i + 1].number : next;
  }
  // If page 7 with next 9 splits into 7 and 12, page 9 must now point back to 12.
  if (fixNextNeighbour && next != 0) {
    auto neighbour = load(next);
    if (!neighbour) return neighbour.status();
    neighbour->prev = pieces.back().number;
    MDB_TRY(write(*neighbour));
  }
  return Status::ok();
}

// Used when a split puts two neighbouring nodes under different parents. A link is cleared only if
// it names the other page, so a side that is already apart is not written.
Status IndexTree::separateChildren(uint32_t left, uint32_t right) {
  // Node pages link only to siblings under the same parent; leaves stay linked end to end.
  auto l = load(left);
  if (!l) return l.status();
  if (l->next == right) {
    l->next = 0;
    MDB_TRY(write(*l));
  }
  auto r = load(right);
  if (!r) return r.status();
  if (r->prev == left) {
    r->prev = 0;
    MDB_TRY(write(*r));
  }
  return Status::ok();
}

// Joins the neighbours before giving the page back, so that no link leads to a freed page: in the
// chain 4, 7, 9, removing 7 makes 4 and 9 point to each other. A neighbour that does not point
// back is left as it is.
Status IndexTree::unlinkAndFree(const IndexPage& page) {
  if (page.prev != 0) {
    auto prev = load(page.prev);
    if (!prev) return prev.status();
    if (prev->next == page.number) {
      prev->next = page.next;
      MDB_TRY(write(*prev));
    }
  }
  if (page.next != 0) {
    auto next = load(page.next);
    if (!next) return next.status();
    if (next->prev == page.number) {
      next->prev = page.prev;
      MDB_TRY(write(*next));
    }
  }
  return store_.freeIndexPage(owner_, page.number);
}

// For a leaf that is not the root, an empty result means it was removed, one piece that it kept
// its page, and several that it was split. A piece without a key tells settle that the last key
// did not change.
Result<std::vector<IndexTree::Piece>> IndexTree::placeLeaf(IndexPage& page, bool isRoot, bool maxChanged, bool append) {
  std::vector<Piece> none;
  if (page.empty()) {
    if (isRoot) {
      page.leaf = true;
      page.tail = 0;
      MDB_TRY(write(page));
    } else {
      MDB_TRY(unlinkAndFree(page));
    }
    return none;
  }
  auto lastOf = [](const IndexPage& p) {
    auto last = p.leafForm(p.count() - 1);
    return Bytes(last.begin(), last.end());
  };
  if (page.fits(layout_)) {
    MDB_TRY(write(page));
    if (isRoot) return none;
    return std::vector<Piece>{{page.number, maxChanged ? std::optional<Bytes>(lastOf(page)) : std::nullopt}};
  }

  auto slice = [&](size_t lo, size_t hi) {
    IndexPage p = emptyLike(page, true);
    for (size_t i = lo; i < hi; ++i) p.append(page.entry(i));
    return p;
  };
  std::vector<size_t> sizes(page.count());
  for (size_t i = 0; i < page.count(); ++i) sizes[i] = page.entry(i).size();
  auto ranges = splitRanges(page.count(), append, sizes,
                            [&](size_t lo, size_t hi) { return slice(lo, hi).fits(layout_); });

  std::vector<IndexPage> pieces;
  for (size_t r = 0; r < ranges.size(); ++r) {
    IndexPage p = slice(ranges[r].first, ranges[r].second);
    // The first piece takes over the old page, so links and parent entries naming it stay valid.
    // The root's number is needed for the new node above, so there all pieces get new pages.
    if (isRoot || r > 0) {
      auto number = store_.allocateIndexPage(owner_);
      if (!number) return number.status();
      p.number = *number;
      p.unknownWord = 0;
    }
    pieces.push_back(std::move(p));
  }
  if (isRoot) {
    MDB_TRY(linkPieces(pieces, 0, 0, false));
  } else {
    MDB_TRY(linkPieces(pieces, page.prev, page.next, true));
  }
  std::vector<Child> children;
  for (IndexPage& p : pieces) {
    MDB_TRY(write(p));
    // After a split the last keys are reported even if the old maximum stayed, because the parent
    // needs a key for the new pages.
    children.push_back({p.number, lastOf(p)});
  }
  if (!isRoot) return children;
  // The root keeps its page number: it becomes a node over the new leaves.
  IndexPage header = emptyLike(page, false);
  header.prev = header.next = 0;
  auto placed = placeNode(header, nullptr, children, true, false, false, true);
  if (!placed) return placed.status();
  return none;
}

// The header supplies the page number and links, and children is the complete new list in key
// order. The original is the page before the change, or null when the page must be written in any
// case. The children must already be in the store, since their last keys and links may be read
// from there.
Result<std::vector<IndexTree::Piece>> IndexTree::placeNode(IndexPage& header, const IndexPage* original,
                                                           std::vector<Child>& children, bool isRoot, bool maxChanged,
                                                           bool append, bool childrenAreLeaves) {
  std::vector<Piece> none;
  if (children.empty()) {
    if (isRoot) {
      IndexPage root = emptyLike(header, true);
      MDB_TRY(write(root));
    } else {
      MDB_TRY(unlinkAndFree(header));
    }
    return none;
  }
  auto whole = buildNode(header, children, 0, children.size());
  if (!whole) return whole.status();
  if (whole->fits(layout_)) {
    // The page can be unchanged although its last key is not: a new last key below the tail does
    // not show in this node, yet a node above may record it. The write is skipped, but the key is
    // still reported.
    if (!original || !sameContent(*whole, *original)) MDB_TRY(write(*whole));
    if (isRoot) return none;
    std::optional<Bytes> max;
    if (maxChanged) {
      MDB_TRY(ensureMax(children.back()));
      max = children.back().max;
    }
    return std::vector<Piece>{{header.number, max}};
  }

  // Splitting needs every child's last key, the tail's included.
  for (Child& c : children) MDB_TRY(ensureMax(c));
  std::vector<size_t> sizes(children.size());
  // These sizes only choose where to split. Whether a range fits is decided on a built page, where
  // the last of several children takes no entry.
  for (size_t i = 0; i < children.size(); ++i) sizes[i] = children[i].max->size() + kChildPointerSize;
  auto fits = [&](size_t lo, size_t hi) {
    auto p = buildNode(header, children, lo, hi);
    return p.isOk() && p->fits(layout_);
  };
  auto ranges = splitRanges(children.size(), append, sizes, fits);

  std::vector<IndexPage> pieces;
  for (size_t r = 0; r < ranges.size(); ++r) {
    auto p = buildNode(header, children, ranges[r].first, ranges[r].second);
    if (!p) return p.status();
    if (isRoot || r > 0) {
      auto number = store_.allocateIndexPage(owner_);
      if (!number) return number.status();
      p->number = *number;
      p->unknownWord = 0;
    }
    pieces.push_back(std::move(*p));
  }
  if (isRoot) {
    MDB_TRY(linkPieces(pieces, 0, 0, false));
  } else {
    MDB_TRY(linkPieces(pieces, header.prev, header.next, true));
  }
  for (IndexPage& p : pieces) MDB_TRY(write(p));
  if (!childrenAreLeaves) {
    // With ranges 0 to 3 and 3 to 5, children 2 and 3 are the pair that loses its link.
    for (size_t r = 0; r + 1 < ranges.size(); ++r)
      MDB_TRY(separateChildren(children[ranges[r].second - 1].page, children[ranges[r + 1].first].page));
  }
  std::vector<Child> upper;
  // A piece's last key is that of the last child in its range, filled in before the split.
  for (size_t r = 0; r < ranges.size(); ++r) upper.push_back({pieces[r].number, children[ranges[r].second - 1].max});
  if (!isRoot) return upper;
  IndexPage root = emptyLike(header, false);
  root.prev = root.next = 0;
  auto placed = placeNode(root, nullptr, upper, true, false, false, false);
  if (!placed) return placed.status();
  return none;
}

// Consumes the path from the bottom up. In each round, current holds the pages that replace the
// child at childPos: none, one or several.
Status IndexTree::settle(std::vector<Step>& path, IndexPage& leaf, bool maxChanged, bool append) {
  // Taken before the path shrinks, so that the comparison below holds just for the first node
  // handled, the parent of the leaves.
  const size_t leafLevel = path.size();
  auto pieces = placeLeaf(leaf, path.empty(), maxChanged, append);
  if (!pieces) return pieces.status();
  std::vector<Piece> current = std::move(*pieces);
  while (!path.empty()) {
    Step step = std::move(path.back());
    path.pop_back();
    std::vector<Child> children = childrenOf(step.page);
    const size_t c = step.childPos;
    // A copy, because the child is erased from the list below.
    const Child old = children[c];
    const bool wasLast = c + 1 == children.size();
    if (current.size() == 1 && current[0].page == old.page) {
      // The child kept its page; if its last key stayed too, nothing recorded above changes.
      if (!current[0].max) return Status::ok();
      // A tail has no recorded key to compare with, so the climb goes on: a higher node may hold
      // this key in an ordinary entry.
      if (old.max && *old.max == *current[0].max) return Status::ok();
    }
    const bool lastKnown = !current.empty() && current.back().max.has_value();
    if (!current.empty() && !current.back().max) current.back().max = old.max;
    children.erase(children.begin() + static_cast<ptrdiff_t>(c));
    // Inserting at the erased position keeps key order: A, B, C with B split into B1 and B2
    // becomes A, B1, B2, C.
    children.insert(children.begin() + static_cast<ptrdiff_t>(c), current.begin(), current.end());
    // The node's last key can change only through its last child. If that child vanished, the one
    // before it now supplies the key.
    const bool nodeMaxChanged = wasLast && (current.empty() || lastKnown);
    IndexPage header = emptyLike(step.page, false);
    auto placed = placeNode(header, &step.page, children, path.empty(), nodeMaxChanged, append,
                            path.size() + 1 == leafLevel);
    if (!placed) return placed.status();
    current = std::move(*placed);
  }
  return Status::ok();
}

// Both size checks come before any page is read or changed. Equal keys with different row pointers
// are accepted; uniqueness of keys is not enforced here.
Status IndexTree::insert(std::span<const uint8_t> entry) {
  if (entry.size() <= kRowPointerSize)
    return Status::error(ErrorCode::InvalidArgument, where_ + ": an index entry needs a key and a row pointer");
  if (entry.size() > maxEntrySize())
    return Status::error(ErrorCode::Refused, where_ + ": key of " + std::to_string(entry.size() - kRowPointerSize) +
                                                 " bytes is too long for an index page");
  std::vector<Step> path;
  auto leaf = descend(entry, path);
  if (!leaf) return leaf.status();
  const size_t pos = leaf->lowerBound(entry);
  if (pos < leaf->count() && compareLeafForms(leaf->leafForm(pos), entry) == 0)
    return corrupt("the index already has this entry for the row");
  leaf->insert(pos, entry);
  const bool atEnd = pos + 1 == leaf->count();
  // Must be worked out before settle empties the path. One step that is not at the right edge is
  // enough to make an overflow split by halves instead.
  bool append = atEnd && leaf->next == 0;
  for (const Step& step : path) append = append && isLastChild(step);
  return settle(path, *leaf, atEnd, append);
}

// Pages that merely shrink are not merged with their neighbours.
Status IndexTree::remove(std::span<const uint8_t> entry) {
  std::vector<Step> path;
  auto leaf = descend(entry, path);
  if (!leaf) return leaf.status();
  const size_t pos = leaf->lowerBound(entry);
  if (pos >= leaf->count() || compareLeafForms(leaf->leafForm(pos), entry) != 0)
    return Status::error(ErrorCode::NotFound, where_ + ": no index entry for the row");
  leaf->erase(pos);
  // After the erase, pos equals the count just when the last entry went: removing position 4 of 5
  // leaves 4 entries, while removing position 2 does not match.
  return settle(path, *leaf, pos == leaf->count(), false);
}

Result<bool> IndexTree::contains(std::span<const uint8_t> entry) {
  std::vector<Step> path;
  auto leaf = descend(entry, path);
  if (!leaf) return leaf.status();
  const size_t pos = leaf->lowerBound(entry);
  return pos < leaf->count() && compareLeafForms(leaf->leafForm(pos), entry) == 0;
}

// Entries with one key may run over several leaves, so the scan starts where the first would stand
// and follows the leaf links. It may start past the end of a leaf and then simply moves on to the
// next.
Result<std::vector<Bytes>> IndexTree::rowsWithKey(std::span<const uint8_t> key, size_t limit) {
  std::vector<Bytes> rows;
  Bytes target(key.begin(), key.end());
  target.insert(target.end(), kRowPointerSize, 0);  // before every entry with this key
  std::vector<Step> path;
  auto leaf = descend(target, path);
  if (!leaf) return leaf.status();
  size_t pos = leaf->lowerBound(target);
  std::set<uint32_t> visited;  // a leaf chain that loops back is corrupt, not endless
  while (visited.insert(leaf->number).second) {
    for (; pos < leaf->count(); ++pos) {
      auto e = leaf->entry(pos);
      // The length test keeps out a longer key that begins with the same bytes. The first entry
      // that does not match ends the scan.
      if (e.size() != key.size() + kRowPointerSize || !std::equal(key.begin(), key.end(), e.begin())) return rows;
      // Tested before adding, so a limit of 0 gives an empty list.
      if (rows.size() >= limit) return rows;
      auto row = e.last(kRowPointerSize);
      rows.emplace_back(row.begin(), row.end());
    }
    if (leaf->next == 0) return rows;
    leaf = load(leaf->next);
    if (!leaf) return leaf.status();
    if (!leaf->leaf) return corrupt("leaf page links to a node page");
    pos = 0;
  }
  return corrupt("leaf chain does not end (a cycle?)");
}

}  // namespace mdb::index
