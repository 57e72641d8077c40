// Checks a table's indexes the way a careful reader of the file would: every B-tree is walked
// (page types, owner, free space, node marker, order, node entries equal to the last entry below,
// tail pages, one depth for all leaves, prev/next links, no page twice, no empty page below the
// root), its pages are compared with the index's usage map, and its entries with the keys derived
// again from the table's live rows: every row in every index exactly once, nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mdb/index/index_page.h"
#include "mdb/index/index_page_store.h"
#include "mdb/read_request.h"
#include "mdb/status.h"

namespace mdb {
class Table;
}

namespace mdb::index {

// What a walk of one B-tree found.
struct IndexTreeWalk {
  std::vector<std::string> problems;
  std::vector<Bytes> entries;   // leaf entries (key + row pointer) in tree order
  std::vector<uint32_t> pages;  // every page reached, root first
  size_t levels = 0;            // 1 for a root that is a leaf
};

struct IndexCheckReport {
  std::vector<std::string> problems;  // empty: the indexes match the rows
  std::vector<std::string> notes;     // what could only be checked in part, and why
  size_t indexesChecked = 0;
  size_t entriesChecked = 0;
};

class IndexChecker {
 public:
  // Walks the tree under `rootPage` and checks its shape. `where` starts every problem.
  static IndexTreeWalk walk(IndexPageReader& pages, const IndexPageLayout& layout, uint32_t definitionPage,
                            uint32_t rootPage, const std::string& where);

  // Problems when the walked entries differ from `expected` (leaf forms, any order): entries
  // missing, entries without a row, entries twice. At most `limit` of each kind are spelled out.
  static std::vector<std::string> compareEntries(const std::vector<Bytes>& found, std::vector<Bytes> expected,
                                                 const std::string& where, size_t limit = 10);
  // Problems when the tree's pages and the usage map's pages differ.
  static std::vector<std::string> compareUsageMap(const std::vector<uint32_t>& treePages,
                                                  const std::vector<uint32_t>& mapPages, const std::string& where);

  // Every real index of the table against its live rows (the entry point for `mdbtool check`).
  // An index whose keys cannot be built (no code table for its sort order) is checked on its
  // shape and its row pointers only, and a note says so.
  static Result<IndexCheckReport> checkTable(const Table& table);
};

}  // namespace mdb::index
