#include "registers/roster_refresh.h"

#include <cmath>
#include <set>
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

RosterView RosterRefresh::viewOf(const Roster& roster, const std::vector<bool>& recorded) {
  RosterView view;
  for (size_t i = 0; i < roster.names.size(); ++i)
    if (i < recorded.size() && recorded[i]) view.recorded.push_back(roster.names[i]);
  data::sortArabic(view.recorded);
  // Every name, less one equal entry for each recorded name: namesakes of a recorded employee stay.
  std::unordered_map<std::string, size_t> toDrop;
  for (const std::string& name : view.recorded) ++toDrop[name];
  std::vector<std::string> present;
  present.reserve(roster.names.size());
  for (const std::string& name : roster.names) {
    auto it = toDrop.find(name);
    if (it != toDrop.end() && it->second > 0) {
      --it->second;
      continue;
    }
    present.push_back(name);
  }
  data::sortArabic(present);
  view.present = std::move(present);
  auto presentCount = static_cast<int64_t>(view.present.size());
  auto recordedCount = static_cast<int64_t>(view.recorded.size());
  view.presentCount = data::numberText(presentCount);
  view.recordedCount = data::numberText(recordedCount);
  view.ratio = data::ratioText(recordedCount, presentCount + recordedCount);
  return view;
}

}  // namespace registers
