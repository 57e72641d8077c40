#include "reports/day_list.h"

#include <algorithm>
#include <unordered_map>

#include "data/school_tables.h"
#include "data/text_rules.h"
#include "reports/absence_history.h"
#include "reports/lateness_history.h"
#include "reports/school_roster.h"

namespace reports {

namespace t = data::tables;

mdb::Result<DayList> buildDayList(data::Store& school, data::RegisterKind kind, const data::HijriDate& date) {
  // A box left empty reads as 0: a list headed "1448/7/0" would print the rows that carry no day
  // as if that were a day of the calendar.
  if (date.day <= 0 || date.month <= 0 || date.year <= 0)
    return mdb::Status::error(mdb::ErrorCode::InvalidArgument, mdb::ErrorKind::Explained,
                              "اكتب اليوم والشهر والسنة كاملة في مربعات التاريخ قبل طباعة كشف اليوم.");
  DayList list;
  list.kind = kind;
  list.date = date;
  auto roster = arabicRoster(school);
  if (!roster) return roster.status();

  const data::RegisterTraits& traits = data::traitsOf(kind);
  data::Query query;
  query.table = traits.table;
  query.where = {{traits.dayField, mdb::Value(double(date.day))},
                 {traits.monthField, mdb::Value(double(date.month))},
                 {traits.yearField, mdb::Value(double(date.year))}};
  auto rows = school.select(query);
  if (!rows) return rows.status();

  // Rows in the store's order per employee, so an employee's two rows keep their stored order.
  std::unordered_map<std::string, std::vector<size_t>> rowsOf;
  for (size_t r = 0; r < rows->rows.size(); ++r) rowsOf[data::valueText(rows->at(r, t::kEmployeeNumber))].push_back(r);

  std::vector<std::vector<std::string>> cells;
  for (const RosterEntry& employee : *roster) {
    auto found = rowsOf.find(employee.number);
    if (found == rowsOf.end()) continue;
    for (size_t r : found->second) {
      DayListEntry entry;
      entry.name = employee.name;
      entry.number = employee.number;
      if (kind == data::RegisterKind::Lateness) {
        std::vector<std::string> row = lateness::fillRow(*rows, r);
        entry.choice = row[lateness::Kind];
        entry.minutes = row[lateness::Minutes];
        entry.text = row[lateness::Reason];
        cells.push_back(std::move(row));
      } else {
        std::vector<std::string> row = absence::fillRow(*rows, r);
        entry.choice = row[absence::Excuse];
        entry.text = row[absence::Remarks];
        cells.push_back(std::move(row));
      }
      list.entries.push_back(std::move(entry));
    }
    // A number listed twice in the roster would print its rows twice.
    rowsOf.erase(found);
  }
  if (kind == data::RegisterKind::Lateness) {
    list.totalTime = lateness::paperTime(lateness::totalTime(cells));
  } else {
    std::vector<std::string> counts = absence::counts(cells);
    list.withExcuse = static_cast<int>(data::leadingNumber(counts[0]));
    list.withoutExcuse = static_cast<int>(data::leadingNumber(counts[1]));
  }
  return list;
}

}  // namespace reports
