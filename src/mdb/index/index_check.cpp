/*
 * Runs the index checker on one table and moves its report into the public result, passing a
 * failed status on.
 */
#include "mdb/index_check.h"

#include "mdb/index/index_checker.h"

namespace mdb {

Result<IndexCheck> checkIndexes(const Table& table) {
  auto report = index::IndexChecker::checkTable(table);
  if (!report) return report.status();
  return IndexCheck{std::move(report->problems), std::move(report->notes), report->indexesChecked,
                    report->entriesChecked};
}

}  // namespace mdb
