/*
 * Maps a column's recorded sort order to the code table that can encode it, and words the refusal
 * when there is none. Both public functions rely on tableFor, so the description and the lookup
 * agree on which orders have a table.
 */
#include "mdb/keys/sort_order.h"

#include <optional>

namespace mdb::keys {

namespace {

constexpr uint16_t kGeneralLcid = 1033;

// Only the sort orders a school's files are likely to carry need a name; others show their number.
const char* lcidName(uint16_t lcid) {
  switch (lcid) {
    case 1025: return "Arabic";
    case 1033: return "General";
    case 1035: return "Finnish/Swedish";
    case 1038: return "Hungarian";
    case 1049: return "Russian";
    case 1055: return "Turkish";
    case 1058: return "Ukrainian";
    default: return nullptr;
  }
}

std::optional<TextCollation> tableFor(const TextSortOrder& order) {
  // LCID 0 is settled by the format alone; the version is not consulted.
  if (order.lcid == 0) return order.jet3 ? TextCollation::General97 : TextCollation::GeneralLegacy;
  if (order.lcid != kGeneralLcid) return std::nullopt;
  // Jet 3 must be tested before the version, which has no meaning there.
  if (order.jet3) return TextCollation::General97;
  if (order.version == 0) return TextCollation::GeneralLegacy;
  if (order.version == 1) return TextCollation::General;
  return std::nullopt;
}

}  // namespace

std::string describeSortOrder(const TextSortOrder& order) {
  std::string text = "LCID " + std::to_string(order.lcid);
  if (!order.jet3) text += " version " + std::to_string(order.version);
  if (auto collation = tableFor(order)) {
    switch (*collation) {
      case TextCollation::General97: return text + " (General 97)";
      case TextCollation::GeneralLegacy: return text + " (General legacy)";
      case TextCollation::General: return text + " (General)";
    }
  }
  // Reached only when no table matches: LCID 1055 gives "LCID 1055 version 0 (Turkish)", while an
  // unlisted LCID stays a bare number.
  if (const char* name = lcidName(order.lcid)) text += std::string(" (") + name + ")";
  return text;
}

Result<TextCollation> collationFor(const TextSortOrder& order) {
  if (auto collation = tableFor(order)) return *collation;
  return Status::error(ErrorCode::Unsupported, "text sort order " + describeSortOrder(order) +
                                                   " has no index code table, so its keys cannot be reproduced");
}

}  // namespace mdb::keys
