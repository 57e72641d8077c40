// The writer's side of relationships: which ones bind a table, whether a key has a parent or
// children, and the plan of every row a delete or rewrite cascades to. Keys are compared as the
// index code builds them, so two keys are equal exactly when Access's index holds them equal
// (numbers as numbers, text under its sort order).
#include <algorithm>
#include <cctype>
#include <limits>
#include <set>

#include "mdb/names.h"
#include "mdb/value_format.h"
#include "mdb/write/database_writer_impl.h"

namespace mdb::write {

namespace {

// Binds catalog relationships to tables and turns one delete or rewrite into a ChangePlan before a
// row is touched. loadRelations fills a table's relations through bindRelation, which pairs the
// key columns and picks the index at both ends; it must have run before those relations are
// walked. planRemoval and planRewrite then recurse from parent rows to child rows, finding them
// with rowsReferencing, and carryOut makes the planned changes in order. checkParents does the
// parent test for a single row without a plan.
bool sameColumnSet(std::vector<size_t> a, std::vector<size_t> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

// Serves error messages through keyText and is not meant to be parsed back: quotes inside text are
// not escaped. The quotes do tell the text 'NULL' from a missing value, which prints as NULL.
std::string valueText(const Value& v) {
  struct Text {
    std::string operator()(std::monostate) const { return "NULL"; }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(uint8_t n) const { return std::to_string(n); }
    std::string operator()(int16_t n) const { return std::to_string(n); }
    std::string operator()(int32_t n) const { return std::to_string(n); }
    std::string operator()(Currency c) const { return formatCurrency(c); }
    std::string operator()(float f) const { return formatFloat(f); }
    std::string operator()(double d) const { return formatDouble(d); }
    std::string operator()(DateTime d) const { return formatDateTime(d); }
    std::string operator()(const std::string& s) const { return "'" + s + "'"; }
    std::string operator()(const Bytes& b) const { return "0x" + formatHex(b); }
    std::string operator()(const Guid& g) const { return formatGuid(g); }
    std::string operator()(const Numeric& n) const { return formatNumeric(n); }
  };
  return std::visit(Text{}, v);
}

// The key a row of this table has under the index, or nullopt when the index keeps no entry.
Result<std::optional<Bytes>> keyOf(const index::IndexDescription& index, std::span<const Value> row) {
  // Callers have two levels to test: a failed Result means the key could not be built, while a
  // good Result holding nullopt means the row has no entry in this index.
  return index.keyFor(row);
}

// Page and slot are joined with the table's first definition page, so the plan's map can find a
// row's change whichever relationship led to it.
std::tuple<uint32_t, uint32_t, uint16_t> rowKey(uint32_t tdef, RowId id) { return {tdef, id.page, id.slot}; }

}  // namespace

// The list is read once and kept until catalogChanged drops it. The returned pointer leads into
// that cache, so it must not be held across such a reset. A failed read leaves the cache unset and
// the next call tries again.
Result<const std::vector<Relationship>*> DatabaseWriterImpl::relationships() {
  if (relationships_) return &*relationships_;
  auto names = tableNames();
  if (!names) return names.status();
  // A database without the table (made by another tool) has no relationships.
  if (std::none_of(names->begin(), names->end(),
                   [](const std::string& n) { return sameName(n, "MSysRelationships"); })) {
    // An engaged but empty list, unlike an unset one, makes the next call return at once instead
    // of searching the table names again.
    relationships_.emplace();
    return &*relationships_;
  }
  // Opened without the write refusals, which would turn a system table away. Its column names go
  // to groupRelationshipRows together with the rows.
  auto tr = table("MSysRelationships", false);
  if (!tr) return tr.status();
  std::vector<std::string> columns;
  for (const auto& c : (*tr)->definition.columns) columns.push_back(c.info.name);
  auto rowsRead = rows("MSysRelationships");
  if (!rowsRead) return rowsRead.status();
  auto grouped = groupRelationshipRows(columns, *rowsRead);
  if (!grouped) return Status::error(grouped.status().code(), file_->name() + ": " + grouped.status().message());
  relationships_ = std::move(*grouped);
  return &*relationships_;
}

// One relationship that cannot be honoured refuses the whole table. The state returns to Unchecked
// on failure, so a later call repeats the check and reports the reason again instead of passing
// with no relations.
Status DatabaseWriterImpl::loadRelations(TableState& t) {
  if (t.relationState != RelationState::Unchecked) return Status::ok();  // done, or being done further up
  auto all = relationships();
  if (!all) return all.status();
  // Set before anything is bound, so that a call coming back to this table during binding returns
  // at once. Without it, tables that cascade to each other in a circle could recurse without end.
  t.relationState = RelationState::Checking;
  t.relations.clear();
  std::vector<uint32_t> explained;  // logical indexes of this table that an enforced relationship accounts for
  Status st;
  for (const Relationship& r : **all) {
    // Both are true for a table that references itself; it is then bound twice, once as the child
    // end and once as the parent end.
    const bool child = sameName(r.childTable, t.name), parent = sameName(r.parentTable, t.name);
    if (!child && !parent) continue;
    const std::string which = "relationship " + r.describe() + ": ";
    // This and the flag test come before enforced(), so inconsistent rows or unknown flags refuse
    // the table even when the relationship is not enforced. A sound relationship that is not
    // enforced adds no end and leaves st ok.
    if (!r.malformed.empty()) st = refuse(t.name, which + "its catalog rows are inconsistent (" + r.malformed + ")");
    else if (r.unknownFlags()) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08X", r.unknownFlags());
      st = refuse(t.name, which + "it carries flags " + hex + ", whose rules the writer does not know");
    } else if (r.enforced()) {
      if (child) st = bindRelation(t, r, false, explained);
      if (st.isOk() && parent) st = bindRelation(t, r, true, explained);
    }
    if (!st.isOk()) break;
  }
  // A foreign-key index no enforced relationship explains would be a rule the writer cannot see.
  if (st.isOk()) {
    for (const auto& logical : t.definition.logicalIndexes) {
      // Either sign is enough to make an index count as part of a relationship: type 2, or a
      // related table page. An index with neither is an ordinary one and needs no explanation.
      if (logical.type != 2 && logical.relatedTablePage == 0) continue;
      if (std::find(explained.begin(), explained.end(), logical.number) != explained.end()) continue;
      st = refuse(t.name, "index " + logical.name +
                              " belongs to a relationship that MSysRelationships does not list "
                              "as enforced, so its rules are unknown");
      break;
    }
  }
  if (!st.isOk()) {
    // Ends bound before the failure are dropped, so no partial list of rules stays behind.
    t.relations.clear();
    t.relationState = RelationState::Unchecked;
    return st;
  }
  t.relationState = RelationState::Ready;
  return Status::ok();
}

// Checks that catalog, table definitions and indexes tell the same story about r, then appends one
// RelationEnd to t. Each mismatch becomes a refusal of t, even when the cause lies in the other
// table. r must already have passed the malformed and flag tests in loadRelations.
Status DatabaseWriterImpl::bindRelation(TableState& t, const Relationship& r, bool asParent,
                                        std::vector<uint32_t>& explained) {
  auto no = [&](const std::string& why) { return refuse(t.name, "relationship " + r.describe() + ": " + why); };
  const std::string& otherName = asParent ? r.childTable : r.parentTable;
  // Opened for reading, since a parent lookup changes nothing there; the stricter write check
  // comes further down, when cascades would change this table.
  auto other = table(otherName, false);
  if (!other) return no("table " + otherName + " cannot be read: " + other.status().message());
  TableState& o = **other;
  // Key lookups go through the other table's B-trees, so its indexes are needed even if the table
  // is only read.
  if (o.definition.realIndexCount > 0 && !o.indexes) {
    Status st = openIndexes(o);
    if (!st.isOk()) return no("the indexes of " + o.name + " cannot be read: " + st.message());
  }
  TableState& child = asParent ? o : t;
  TableState& parent = asParent ? t : o;
  if (!child.indexes || !parent.indexes)
    return no("a table of it has no index; Access keeps one at each end of an enforced relationship");

  // Columns, aligned; the same type on both sides, so one key encoding serves both.
  std::vector<size_t> childCols, parentCols;
  // The two column lists are walked in step, so parentColumns must have an entry for each one in
  // childColumns. The pairing made here is what later carries a value from one table to the other.
  for (size_t i = 0; i < r.childColumns.size(); ++i) {
    const ColumnLayout* c = child.definition.column(r.childColumns[i]);
    const ColumnLayout* p = parent.definition.column(r.parentColumns[i]);
    if (!c) return no(child.name + " has no column " + r.childColumns[i]);
    if (!p) return no(parent.name + " has no column " + r.parentColumns[i]);
    if (c->info.type != p->info.type || c->isLongValue())
      return no("columns " + c->info.name + " and " + p->info.name +
                " differ in type or cannot be keys, so their equality is unknown");
    if (c->info.type == ColumnType::Text &&
        (c->info.sortOrder != p->info.sortOrder || c->info.sortVersion != p->info.sortVersion ||
         c->info.codePage != p->info.codePage))
      return no("columns " + c->info.name + " and " + p->info.name +
                " sort text differently, so their equality is unknown");
    // column() points into definition.columns, so the pointer difference is the column's position:
    // the third column gives 2. Rows are vectors in that same order.
    childCols.push_back(static_cast<size_t>(c - child.definition.columns.data()));
    parentCols.push_back(static_cast<size_t>(p - parent.definition.columns.data()));
  }
  auto realIndex = [](TableState& s, uint32_t number) -> const index::IndexDescription* {
    for (const auto& d : s.indexes->indexes())
      if (d.number == number) return &d;
    return nullptr;
  };
  // The relationship's ends as the table definitions record them: the child's foreign-key index and
  // the parent's reference to it, which share the cascade bytes with the catalog's flags.
  const internal::LogicalIndex* childEnd = nullptr;
  const internal::LogicalIndex* parentEnd = nullptr;
  for (const auto& li : child.definition.logicalIndexes) {
    // The child's end must name the parent's first definition page and carry role 2; the parent's
    // end below names the child and carries role 1. When a table references itself both loops scan
    // the same list, and the role keeps the two ends apart.
    if (li.type != 2 || li.relatedTablePage != parent.definition.firstPage || li.relatedRole != 2) continue;
    const auto* d = realIndex(child, li.realIndex);
    // Column order is ignored: a relationship on columns 1 and 3 accepts an index over 3 and 1.
    // That works because rowsReferencing places values by column position and lets the index build
    // the key in its own order.
    if (d && sameColumnSet(d->columnPositions, childCols)) childEnd = &li;
  }
  for (const auto& li : parent.definition.logicalIndexes) {
    if (li.type != 2 || li.relatedTablePage != child.definition.firstPage || li.relatedRole != 1) continue;
    const auto* d = realIndex(parent, li.realIndex);
    if (d && sameColumnSet(d->columnPositions, parentCols)) parentEnd = &li;
  }
  if (!childEnd) return no(child.name + " has no foreign-key index on the relationship's columns");
  if (!parentEnd) return no(parent.name + " records no reference to the relationship");
  const index::IndexDescription* childIndex = realIndex(child, childEnd->realIndex);
  const index::IndexDescription* parentIndex = realIndex(parent, parentEnd->realIndex);
  if (!parentIndex->unique) return no(parent.name + " has no unique index on the referenced columns");
  // Lookups and comparisons rest on exact key bytes, so an index whose keys cannot be reproduced
  // would miss rows that are related.
  if (!childIndex->encodable.isOk() || !parentIndex->encodable.isOk())
    return no("its keys cannot be built exactly: " +
              (childIndex->encodable.isOk() ? parentIndex->encodable : childIndex->encodable).message());
  for (const auto* end : {childEnd, parentEnd}) {
    const uint8_t wantUpdates = r.cascadeUpdates() ? 1 : 0;
    // Deletes win over nulls if both are set, the same precedence planCascades uses. A
    // relationship that cascades updates and nulls must show 1 for updates and 2 for deletes at
    // both ends.
    const uint8_t wantDeletes = r.cascadeDeletes() ? 1 : r.cascadeNulls() ? 2 : 0;
    if (end->cascadeUpdates != wantUpdates || end->cascadeDeletes != wantDeletes)
      return no("the table definitions and MSysRelationships disagree on its cascades");
  }
  // Records the logical index number, not the real one, because loadRelations compares it with
  // logical indexes when it looks for unexplained ones.
  explained.push_back(asParent ? parentEnd->number : childEnd->number);

  // Cascades change the child's rows, which must then be writable in every respect.
  if (asParent && (r.cascadeDeletes() || r.cascadeNulls() || r.cascadeUpdates()) && &o != &t) {
    // Reached for the parent end alone, since cascades run from parent to child. A
    // self-referencing table is left out: the other table is then t itself, whose check is already
    // under way.
    Status st = checkWritable(o);
    if (!st.isOk()) return no("its cascades would change " + o.name + ", which the writer refuses: " + st.message());
  }
  RelationEnd e;
  e.relation = r;
  e.asParent = asParent;
  // The end keeps raw pointers to the other table's state and to index descriptions of both
  // tables. These must stay in place for as long as the relation is used.
  e.other = &o;
  e.columns = asParent ? parentCols : childCols;
  e.otherColumns = asParent ? childCols : parentCols;
  e.ownIndex = asParent ? parentIndex : childIndex;
  e.otherIndex = asParent ? childIndex : parentIndex;
  t.relations.push_back(std::move(e));
  return Status::ok();
}

// Builds text such as "Id = 7, Region = 'N'" for error messages. A column beyond the end of a
// short row shows as "?" instead of being read out of range.
std::string DatabaseWriterImpl::keyText(const TableState& t, const std::vector<size_t>& columns,
                                        std::span<const Value> row) const {
  std::string out;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) out += ", ";
    out += t.definition.columns[columns[i]].info.name + " = " +
           (columns[i] < row.size() ? valueText(row[columns[i]]) : "?");
  }
  return out;
}

// Works in both directions: from a parent end it finds the children of row, from a child end the
// parent row. Values must already have the form the column stores, because they go into the key
// without conversion.
Result<std::vector<RowId>> DatabaseWriterImpl::rowsReferencing(const RelationEnd& end, std::span<const Value> row) {
  // The other table's key, built from this row's values as that table's index builds it.
  std::vector<Value> shaped(end.other->definition.columns.size());
  for (size_t i = 0; i < end.columns.size(); ++i) {
    const Value& v = end.columns[i] < row.size() ? row[end.columns[i]] : Value();
    if (isNull(v)) return std::vector<RowId>{};  // a NULL matches nothing
    // The other columns stay NULL, as only key columns matter to the index. If this table's column
    // 2 is paired with the other's column 0, a 7 in row[2] lands in shaped[0].
    shaped[end.otherColumns[i]] = v;
  }
  auto key = keyOf(*end.otherIndex, shaped);
  if (!key) return key.status();
  if (!*key) return std::vector<RowId>{};
  // A child end asks for one row, since finding any parent settles the question. A parent end
  // needs all the children, because the cascades must reach each of them.
  return end.other->indexes->rowsWithKey(end.otherIndex->number, **key,
                                         end.asParent ? std::numeric_limits<size_t>::max() : 1);
}

// Takes the values of a whole row and fails on the first relationship whose parent is absent.
// Parent ends are passed over, and so is the relationship named by skip, if one is given. The
// conversions are made on a copy, so the caller's row stays as it was.
Status DatabaseWriterImpl::checkParents(TableState& t, std::span<const Value> row, const Relationship* skip) {
  for (const RelationEnd& end : t.relations) {
    if (end.asParent || (skip && sameName(skip->name, end.relation.name))) continue;
    // Access lets a key with a NULL column stand without a parent.
    std::vector<Value> stored(row.begin(), row.end());
    bool anyNull = false;
    for (size_t c : end.columns) {
      if (c >= stored.size() || isNull(stored[c])) {
        // One NULL exempts the whole key: (5, NULL) passes without a lookup, whether or not a
        // parent with 5 exists. A column missing from a short row counts as NULL.
        anyNull = true;
        break;
      }
      // The value as the column stores it (an int given for a Double column becomes a double).
      const ColumnLayout& col = t.definition.columns[c];
      auto bytes = valueCodec().encode(col, stored[c]);
      if (!bytes)
        return Status::error(bytes.status().code(),
                             file_->name() + ": table " + t.name + ": " + bytes.status().message());
      auto v = valueCodec().decode(col, *bytes);
      if (!v) return v.status();
      stored[c] = std::move(*v);
    }
    if (anyNull) continue;
    auto found = rowsReferencing(end, stored);
    if (!found) return found.status();
    if (found->empty())
      return Status::error(ErrorCode::InvalidArgument, file_->name() + ": table " + t.name + ": relationship " +
                                                           end.relation.describe() + ": no row of " + end.other->name +
                                                           " has the key " + keyText(t, end.columns, stored));
  }
  return Status::ok();
}

// Reads through the transaction's pages, so changes made earlier in this transaction are seen.
Result<std::vector<Value>> DatabaseWriterImpl::valuesOf(TableState& t, RowId row) {
  auto loc = locate(t, row);
  if (!loc) return loc.status();
  auto bytes = rowBytes(*pages_, loc->body);
  if (!bytes) return bytes.status();
  return decodeFull(t, *bytes);
}

// Returns the row as it would read back after the change. Passing values through encode and decode
// matters because planRewrite compares index keys built from the result. The positions in sets
// must be valid for both the table and the row.
Result<std::vector<Value>> DatabaseWriterImpl::applySets(TableState& t, std::vector<Value> row,
                                                         const std::vector<std::pair<size_t, Value>>& sets) {
  for (const auto& [i, v] : sets) {
    const ColumnLayout& c = t.definition.columns[i];
    if (isNull(v) || c.isLongValue()) {
      // A Boolean column has no NULL here, so a NULL becomes false. Long values stay as given,
      // which cannot disturb a key comparison because bindRelation refuses them as relationship
      // columns.
      row[i] = isNull(v) && c.isBoolean() ? Value(false) : v;
      continue;
    }
    auto bytes = valueCodec().encode(c, v);
    if (!bytes)
      return Status::error(bytes.status().code(),
                           file_->name() + ": table " + t.name + ": " + bytes.status().message());
    auto stored = valueCodec().decode(c, *bytes);
    if (!stored) return stored.status();
    row[i] = std::move(*stored);
  }
  return row;
}

// The values must be the row's current ones, since its children are found by them. A row reached
// by two delete cascades is planned once, and the second visit succeeds without adding anything.
Status DatabaseWriterImpl::planRemoval(ChangePlan& plan, TableState& t, RowId row, std::span<const Value> values) {
  const auto key = rowKey(t.definition.firstPage, row);
  if (auto it = plan.planned.find(key); it != plan.planned.end()) {
    if (plan.changes[it->second].remove) return Status::ok();
    // The plan holds one change per row, so a rewrite already planned cannot be replaced by a
    // removal.
    return Status::error(ErrorCode::Refused, file_->name() + ": table " + t.name + ": row " + std::to_string(row.page) +
                                                 ":" + std::to_string(row.slot) +
                                                 " would be both rewritten and deleted by the relationships' cascades");
  }
  // Entered in the plan before its children are visited, which is what ends a circle: a row that
  // references itself finds itself already planned for removal and goes no further.
  plan.planned.emplace(key, plan.changes.size());
  plan.changes.push_back(RowChange{&t, row, true, {}});
  return planCascades(plan, t, values);
}

Status DatabaseWriterImpl::planCascades(ChangePlan& plan, TableState& t, std::span<const Value> values) {
  for (const RelationEnd& end : t.relations) {
    if (!end.asParent) continue;
    auto children = rowsReferencing(end, values);
    if (!children) return children.status();
    // Nothing has been deleted yet, so the index still returns children the plan already removes.
    // They are dropped here so that they neither block the delete nor count in the message.
    std::erase_if(*children, [&](RowId c) {
      auto it = plan.planned.find(rowKey(end.other->definition.firstPage, c));
      return it != plan.planned.end() && plan.changes[it->second].remove;
    });
    if (children->empty()) continue;
    const Relationship& r = end.relation;
    for (RowId c : *children) {
      auto childValues = valuesOf(*end.other, c);
      if (!childValues) return childValues.status();
      if (r.cascadeDeletes()) {
        // Deeper cascades may have planned a later child of this list in the meantime; planRemoval
        // accepts such a row and moves on.
        MDB_TRY(planRemoval(plan, *end.other, c, *childValues));
      } else if (r.cascadeNulls()) {
        std::vector<std::pair<size_t, Value>> sets;
        for (size_t col : end.otherColumns) sets.emplace_back(col, Value());
        auto after = applySets(*end.other, *childValues, sets);
        if (!after) return after.status();
        // Goes through planRewrite, not straight into the plan, because the nulled columns may
        // also be part of a key that the child's own children reference. Depth starts at 1, as
        // this is already one cascade down.
        MDB_TRY(planRewrite(plan, *end.other, c, *childValues, *after, std::move(sets), &r, 1));
      } else {
        return Status::error(ErrorCode::InvalidArgument,
                             file_->name() + ": table " + t.name + ": relationship " + r.describe() +
                                 ": the row with " + keyText(t, end.columns, values) + " has " +
                                 std::to_string(children->size()) + " related row(s) in " + end.other->name +
                                 " and the relationship does not cascade deletes");
      }
    }
  }
  return Status::ok();
}

// Plans one rewrite in two passes: the first carries changed parent keys down to the children, the
// second checks that changed foreign keys have a parent. before and after must be full rows in
// stored form, as valuesOf and applySets give them. drivenBy is the relationship whose cascade
// caused this rewrite, if there is one.
Status DatabaseWriterImpl::planRewrite(ChangePlan& plan, TableState& t, RowId row, std::span<const Value> before,
                                       std::span<const Value> after, std::vector<std::pair<size_t, Value>> sets,
                                       const Relationship* drivenBy, int depth) {
  const auto key = rowKey(t.definition.firstPage, row);
  if (auto it = plan.planned.find(key); it != plan.planned.end()) {
    if (plan.changes[it->second].remove) return Status::ok();  // the row goes anyway
    return Status::error(ErrorCode::Refused, file_->name() + ": table " + t.name + ": row " + std::to_string(row.page) +
                                                 ":" + std::to_string(row.slot) +
                                                 " would be rewritten twice by one change and its cascades");
  }
  // A chain of cascades longer than any real schema means a loop of relationships.
  if (depth > 32)
    return Status::error(ErrorCode::Refused,
                         file_->name() + ": table " + t.name + ": the relationships' cascades do not end");
  plan.planned.emplace(key, plan.changes.size());
  plan.changes.push_back(RowChange{&t, row, false, sets});
  for (const RelationEnd& end : t.relations) {
    auto oldKey = keyOf(*end.ownIndex, before);
    if (!oldKey) return oldKey.status();
    auto newKey = keyOf(*end.ownIndex, after);
    if (!newKey) return newKey.status();
    // Two absent keys also compare equal, so a row that has no index entry before or after the
    // change is passed over.
    if (*oldKey == *newKey) continue;  // equal under the index: no relationship notices the change
    if (!end.asParent) continue;       // the new key's parent is checked below, once per row
    // Looked up by the old values, because the children still hold the old key.
    auto children = rowsReferencing(end, before);
    if (!children) return children.status();
    std::erase_if(*children, [&](RowId c) { return c == row && end.other == &t; });
    if (children->empty()) continue;
    const Relationship& r = end.relation;
    if (!r.cascadeUpdates())
      return Status::error(ErrorCode::InvalidArgument,
                           file_->name() + ": table " + t.name + ": relationship " + r.describe() + ": the row with " +
                               keyText(t, end.columns, before) + " has " + std::to_string(children->size()) +
                               " related row(s) in " + end.other->name +
                               " and the relationship does not cascade updates");
    for (RowId c : *children) {
      auto childBefore = valuesOf(*end.other, c);
      if (!childBefore) return childBefore.status();
      std::vector<std::pair<size_t, Value>> childSets;
      // All key columns are set, not just the changed ones: when a parent key goes from (1, 2) to
      // (1, 5), the child gets both 1 and 5. bindRelation has made sure the paired columns have
      // the same type.
      for (size_t i = 0; i < end.columns.size(); ++i)
        childSets.emplace_back(end.otherColumns[i], after[end.columns[i]]);
      auto childAfter = applySets(*end.other, *childBefore, childSets);
      if (!childAfter) return childAfter.status();
      MDB_TRY(planRewrite(plan, *end.other, c, *childBefore, *childAfter, std::move(childSets), &r, depth + 1));
    }
  }
  // The row's own foreign keys that changed must name a parent (the one driving a cascade does).
  for (const RelationEnd& end : t.relations) {
    // The driving relationship must be skipped, because the parent's new key is so far only
    // planned: the index does not hold it yet and a lookup would find no parent.
    if (end.asParent || (drivenBy && sameName(drivenBy->name, end.relation.name))) continue;
    auto oldKey = keyOf(*end.ownIndex, before);
    if (!oldKey) return oldKey.status();
    auto newKey = keyOf(*end.ownIndex, after);
    if (!newKey) return newKey.status();
    if (*oldKey == *newKey) continue;
    bool anyNull = false;
    // The same exemption for a NULL key column as in checkParents.
    for (size_t c : end.columns) anyNull = anyNull || isNull(after[c]);
    if (anyNull) continue;
    auto found = rowsReferencing(end, after);
    if (!found) return found.status();
    if (found->empty())
      return Status::error(ErrorCode::InvalidArgument, file_->name() + ": table " + t.name + ": relationship " +
                                                           end.relation.describe() + ": no row of " + end.other->name +
                                                           " has the key " + keyText(t, end.columns, after));
  }
  return Status::ok();
}

// Applies the changes in plan order, so a parent row is changed before the children its cascade
// reached. An error stops the loop with the earlier changes already made; nothing is undone here.
Status DatabaseWriterImpl::carryOut(const ChangePlan& plan) {
  for (const RowChange& change : plan.changes) {
    // The plan keeps row ids, not locations, so each row is looked up after the changes before it
    // have been made.
    auto loc = locate(*change.table, change.row);
    if (!loc) return loc.status();
    if (change.remove) {
      MDB_TRY(removeAt(*change.table, *loc));
      continue;
    }
    // The current bytes are read now, not while planning, because rewrite works from the row as it
    // stands at this moment.
    auto bytes = rowBytes(*pages_, loc->body);
    if (!bytes) return bytes.status();
    MDB_TRY(rewrite(*change.table, *loc, *bytes, change.sets));
  }
  return Status::ok();
}

}  // namespace mdb::write
