/*
 * Finds a byte by binary search in a constant table ordered by code page and then by unit; a
 * compile-time check stops the build if the table is out of order.
 */
#include "mdb/internal/best_fit.h"

#include <algorithm>
#include <iterator>

namespace mdb::internal {

namespace {

struct BestFit {
  uint16_t codePage;
  char16_t unit;
  uint8_t byte;
};

constexpr BestFit kBestFits[] = {
#include "mdb/internal/best_fit_table.inc"
};

}  // namespace

std::optional<uint8_t> bestFitByte(uint16_t codePage, char16_t unit) {
  auto before = [](const BestFit& a, const BestFit& b) {
    return a.codePage != b.codePage ? a.codePage < b.codePage : a.unit < b.unit;
  };
  static_assert(std::is_sorted(std::begin(kBestFits), std::end(kBestFits), [](const BestFit& a, const BestFit& b) {
    return a.codePage != b.codePage ? a.codePage < b.codePage : a.unit < b.unit;
  }));
  const BestFit key{codePage, unit, 0};
  auto it = std::lower_bound(std::begin(kBestFits), std::end(kBestFits), key, before);
  // The search gives the first entry not below the key, which may belong to another unit or code
  // page.
  if (it == std::end(kBestFits) || it->codePage != codePage || it->unit != unit) return std::nullopt;
  return it->byte;
}

}  // namespace mdb::internal
