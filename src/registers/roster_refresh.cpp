#include "registers/roster_refresh.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "data/arabic_collator.h"
#include "data/school_tables.h"
#include "data/text_rules.h"
#include "data/value_conversion.h"
#include "registers/register_queries.h"

namespace registers {

namespace t = data::tables;

mdb::Result<RosterRefreshResult> RosterRefresh::run(data::Store& school, data::RegisterKind kind,
                                                    const DateBoxes& dates) {
  const data::RegisterTraits& traits = data::traitsOf(kind);
  RosterRefreshResult result;

  auto employees = school.select({t::kEmployees, {}, {t::kEmployeeNumber, t::kName1, t::kName2, t::kName3, t::kName4}});
  if (!employees) return employees.status();
  const data::RowSet& e = *employees;
  for (size_t r = 0; r < e.rows.size(); ++r) {
    result.roster.numbers.push_back(data::valueText(e.at(r, t::kEmployeeNumber)));
    result.roster.names.push_back(
        data::fullName(e.at(r, t::kName1), e.at(r, t::kName2), e.at(r, t::kName3), e.at(r, t::kName4)));
  }

  auto numberType = school.fieldType(traits.table, t::kEmployeeNumber);
  if (!numberType) return numberType.status();
  auto onDate = school.select({traits.table, dateConditions(traits, dates), {t::kEmployeeNumber}});
  if (!onDate) return onDate.status();

  // The numbers with a row on the date, kept the way the per-employee filter compares them
  // (mdb/value_equality.h): texts exactly, numbers as numbers, 0 and -0 alike, NaN as nothing.
  bool asText = data::isTextType(*numberType);
  std::unordered_set<std::string> texts;
  std::unordered_set<double> numbers;
  auto keep = [&](std::optional<double> n) {
    if (n && !std::isnan(*n)) numbers.insert(*n == 0 ? 0.0 : *n);
  };
  for (const data::StoredRow& row : onDate->rows) {
    const mdb::Value& v = row.values[0];
    if (const auto* s = std::get_if<std::string>(&v)) {
      texts.insert(*s);
      keep(data::numberInText(*s));
    } else {
      keep(data::numericValue(v));
    }
  }
  std::vector<bool> recorded(result.roster.numbers.size(), false);
  for (size_t i = 0; i < recorded.size(); ++i) {
    const std::string& number = result.roster.numbers[i];
    if (asText) {
      recorded[i] = texts.count(number) != 0;
    } else if (auto n = data::numberInText(number)) {
      recorded[i] = numbers.count(*n == 0 ? 0.0 : *n) != 0;
    }
  }
  result.view = viewOf(result.roster, recorded);
  return result;
}

namespace {

// Roster positions in the Arabic order of their names; namesakes keep their roster order, so
// that the first of two equal rows is the first namesake.
void sortByName(const Roster& roster, std::vector<size_t>& positions) {
  // One sort key per name, then plain byte comparisons: this runs on every keystroke.
  const data::ArabicCollator& collator = data::ArabicCollator::instance();
  std::vector<std::tuple<std::string, const std::string*, size_t>> keyed;
  keyed.reserve(positions.size());
  for (size_t p : positions) keyed.emplace_back(collator.sortKey(roster.names[p]), &roster.names[p], p);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (int c = std::get<0>(a).compare(std::get<0>(b)); c != 0) return c < 0;
    if (int c = std::get<1>(a)->compare(*std::get<1>(b)); c != 0) return c < 0;
    return std::get<2>(a) < std::get<2>(b);
  });
  for (size_t i = 0; i < positions.size(); ++i) positions[i] = std::get<2>(keyed[i]);
}

}  // namespace

RosterView RosterRefresh::viewOf(const Roster& roster, const std::vector<bool>& recorded) {
  RosterView view;
  // Split by employee, not by name: of two namesakes, the one with a row is the recorded one.
  for (size_t i = 0; i < roster.names.size(); ++i)
    (i < recorded.size() && recorded[i] ? view.recordedEmployees : view.presentEmployees).push_back(i);
  sortByName(roster, view.recordedEmployees);
  sortByName(roster, view.presentEmployees);
  view.recorded.reserve(view.recordedEmployees.size());
  for (size_t p : view.recordedEmployees) view.recorded.push_back(roster.names[p]);
  view.present.reserve(view.presentEmployees.size());
  for (size_t p : view.presentEmployees) view.present.push_back(roster.names[p]);
  auto presentCount = static_cast<int64_t>(view.present.size());
  auto recordedCount = static_cast<int64_t>(view.recorded.size());
  view.presentCount = data::numberText(presentCount);
  view.recordedCount = data::numberText(recordedCount);
  view.ratio = data::ratioText(recordedCount, presentCount + recordedCount);
  return view;
}

}  // namespace registers
