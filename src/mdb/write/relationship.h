// Relationships between tables as the catalog table MSysRelationships lists them: one row per
// column pair, grouped here into one relationship with its columns in order and its flags.
// The file format does not enforce them; a writer that changes rows must, the way Access does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mdb/status.h"
#include "mdb/value.h"

namespace mdb::write {

// The relationship flags (grbit) that Access writes. Join types only steer the query designer.
inline constexpr uint32_t kRelationOneToOne = 0x00000001;
inline constexpr uint32_t kRelationNotEnforced = 0x00000002;
inline constexpr uint32_t kRelationCascadeUpdates = 0x00000100;
inline constexpr uint32_t kRelationCascadeDeletes = 0x00001000;
// Deleting a parent sets its children's foreign key to NULL instead of refusing.
inline constexpr uint32_t kRelationCascadeNulls = 0x00002000;
inline constexpr uint32_t kRelationLeftJoin = 0x01000000;
inline constexpr uint32_t kRelationRightJoin = 0x02000000;
inline constexpr uint32_t kRelationKnownFlags = kRelationOneToOne | kRelationNotEnforced | kRelationCascadeUpdates |
                                                kRelationCascadeDeletes | kRelationCascadeNulls | kRelationLeftJoin |
                                                kRelationRightJoin;

struct Relationship {
  std::string name;
  uint32_t flags = 0;
  // The referencing (child, "foreign") table and the referenced (parent, "primary") table; the
  // column lists are aligned: childColumns[i] refers to parentColumns[i].
  std::string childTable;
  std::vector<std::string> childColumns;
  std::string parentTable;
  std::vector<std::string> parentColumns;
  // Non-empty when the catalog rows of this relationship do not agree with each other.
  std::string malformed;

  bool enforced() const { return !(flags & kRelationNotEnforced); }
  bool cascadeUpdates() const { return flags & kRelationCascadeUpdates; }
  bool cascadeDeletes() const { return flags & kRelationCascadeDeletes; }
  bool cascadeNulls() const { return flags & kRelationCascadeNulls; }
  uint32_t unknownFlags() const { return flags & ~kRelationKnownFlags; }
  // "Table2Table1 (Table1.otherfk1 -> Table2.id)" for messages.
  std::string describe() const;
};

// Groups the rows of MSysRelationships. `columns` names the row values in order; the columns
// szRelationship, grbit, ccolumn, icolumn, szObject, szColumn, szReferencedObject and
// szReferencedColumn must be among them (else Corrupt). A relationship whose rows disagree (column
// count, flags, tables, a column position missing or given twice) is returned with `malformed` set,
// so the tables it names can be refused by name.
Result<std::vector<Relationship>> groupRelationshipRows(const std::vector<std::string>& columns,
                                                        const std::vector<std::vector<Value>>& rows);

}  // namespace mdb::write
