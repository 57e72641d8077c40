// The text sort order of an indexed column, and which code table (if any) encodes it.
#pragma once

#include <cstdint>
#include <string>

#include "mdb/status.h"

namespace mdb::keys {

// The three collations for which the code tables captured from Access exist.
enum class TextCollation : uint8_t {
  General97,      // Jet 3, LCID 1033
  GeneralLegacy,  // Jet 4, LCID 1033, sort version 0 (Access 2000-2007 default)
  General,        // LCID 1033, sort version 1 (written by Access 2010 and later)
};

// As recorded in a column descriptor: Jet 3 keeps only the LCID, Jet 4 adds a version byte.
struct TextSortOrder {
  uint16_t lcid = 1033;
  uint8_t version = 0;  // meaningless for Jet 3
  bool jet3 = false;

  static TextSortOrder forJet3(uint16_t lcid) { return {lcid, 0, true}; }
  static TextSortOrder forJet4(uint16_t lcid, uint8_t version) { return {lcid, version, false}; }
  bool operator==(const TextSortOrder&) const = default;
};

// Short human description, e.g. "LCID 1025 (Arabic)" or "LCID 1033 version 0 (General legacy)".
std::string describeSortOrder(const TextSortOrder& order);

// The collation whose table encodes this sort order, or Unsupported naming the sort order when
// no table exists: keys Access wrote under it cannot be reproduced, so its indexes stay read-only.
// LCID 0 means "the format's default" (General 97 for Jet 3, General legacy for Jet 4).
Result<TextCollation> collationFor(const TextSortOrder& order);

}  // namespace mdb::keys
