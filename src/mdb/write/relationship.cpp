/*
 * Turns catalog rows, in whatever order they come, into relationships with aligned column lists. A
 * first pass files each row under its lowercased name and puts its column pair in the slot its
 * position gives; a second pass checks that no slot is empty and copies the pairs out.
 * Contradictory rows mark only their own relationship as malformed, while a missing catalog column
 * or a short row fails the whole call.
 */
#include "mdb/write/relationship.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

namespace mdb::write {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters: tolower is undefined for negative char values, which bytes above 127 can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<int64_t> number(const Value& v) {
  if (auto p = std::get_if<int32_t>(&v)) return *p;
  if (auto p = std::get_if<int16_t>(&v)) return *p;
  if (auto p = std::get_if<uint8_t>(&v)) return *p;
  return std::nullopt;
}

// A null or non-text value becomes an empty string, which the final pass treats as a missing
// column name.
std::string text(const Value& v) {
  if (auto p = std::get_if<std::string>(&v)) return *p;
  return {};
}

}  // namespace

std::string Relationship::describe() const {
  std::string out = name + " (";
  for (size_t i = 0; i < childColumns.size(); ++i) out += (i ? ", " : "") + childTable + "." + childColumns[i];
  out += " -> ";
  for (size_t i = 0; i < parentColumns.size(); ++i) out += (i ? ", " : "") + parentTable + "." + parentColumns[i];
  return out + ")";
}

Result<std::vector<Relationship>> groupRelationshipRows(const std::vector<std::string>& columns,
                                                        const std::vector<std::vector<Value>>& rows) {
  const char* wanted[] = {
      "szRelationship",    "grbit", "ccolumn", "icolumn", "szObject", "szColumn", "szReferencedObject",
      "szReferencedColumn"};
  // Follows the order of wanted, so at[0] locates the name and at[5] and at[7] the child and
  // parent columns.
  size_t at[8];
  for (size_t w = 0; w < 8; ++w) {
    auto it = std::find_if(columns.begin(), columns.end(),
                           [&](const std::string& c) { return lower(c) == lower(wanted[w]); });
    if (it == columns.end())
      return Status::error(ErrorCode::Corrupt, std::string("MSysRelationships has no column ") + wanted[w]);
    at[w] = static_cast<size_t>(it - columns.begin());
  }
  struct Pending {
    Relationship rel;
    int64_t count = -1;
    std::vector<std::optional<std::pair<std::string, std::string>>> pairs;  // by icolumn
  };
  std::vector<Pending> pending;
  std::map<std::string, size_t> byName;  // case-insensitive, as Access names objects
  for (const auto& row : rows) {
    if (row.size() < columns.size()) return Status::error(ErrorCode::Corrupt, "MSysRelationships: a row is cut short");
    const std::string name = text(row[at[0]]);
    auto flags = number(row[at[1]]);
    auto count = number(row[at[2]]);
    auto position = number(row[at[3]]);
    // For a new name the stored index is that of the entry pushed just below; for a known one,
    // emplace changes nothing and slot leads to the existing entry.
    auto [slot, added] = byName.emplace(lower(name), pending.size());
    if (added) {
      Pending p;
      p.rel.name = name;
      // A negative value wraps modulo 2^32, so -2147483648 becomes 0x80000000 and the top bit
      // survives.
      p.rel.flags = flags ? static_cast<uint32_t>(*flags) : 0;
      p.rel.childTable = text(row[at[4]]);
      p.rel.parentTable = text(row[at[6]]);
      p.count = count.value_or(-1);
      if (!flags) p.rel.malformed = "its flags are missing";
      pending.push_back(std::move(p));
    }
    // Taken after the push_back, which may move the vector's elements.
    Pending& p = pending[slot->second];
    // The first fault found is the one kept; later rows of that relationship are not examined.
    if (!p.rel.malformed.empty()) continue;
    if (!flags || static_cast<uint32_t>(*flags) != p.rel.flags) {
      p.rel.malformed = "its rows carry different flags";
      continue;
    }
    if (lower(text(row[at[4]])) != lower(p.rel.childTable) || lower(text(row[at[6]])) != lower(p.rel.parentTable)) {
      p.rel.malformed = "its rows name different tables";
      continue;
    }
    if (!count || *count != p.count || *count < 1 || *count > 10) {
      p.rel.malformed = "its rows give different or impossible column counts";
      continue;
    }
    if (!position || *position < 0 || *position >= *count) {
      p.rel.malformed = "a row gives a column position outside the relationship";
      continue;
    }
    // Every row that gets here has the same count, so only the first one grows the vector and
    // filled slots stay.
    p.pairs.resize(static_cast<size_t>(*count));
    auto& pair = p.pairs[static_cast<size_t>(*position)];
    if (pair) {
      p.rel.malformed = "two rows give column position " + std::to_string(*position);
      continue;
    }
    pair = std::make_pair(text(row[at[5]]), text(row[at[7]]));
  }
  std::vector<Relationship> out;
  for (auto& p : pending) {
    if (p.rel.malformed.empty()) {
      for (const auto& pair : p.pairs) {
        // With a count of 2 and only position 0 given, slot 1 is still empty here. The first pair
        // has been copied by then, so a malformed relationship can carry partial column lists.
        if (!pair || pair->first.empty() || pair->second.empty()) {
          p.rel.malformed = "a column of it is missing";
          break;
        }
        p.rel.childColumns.push_back(pair->first);
        p.rel.parentColumns.push_back(pair->second);
      }
    }
    out.push_back(std::move(p.rel));
  }
  return out;
}

}  // namespace mdb::write
