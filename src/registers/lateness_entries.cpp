#include "registers/lateness_entries.h"

#include "data/duration.h"
#include "data/register_kind.h"
#include "data/school_tables.h"
#include "data/text_rules.h"
#include "registers/click_transaction.h"
#include "registers/entry_rules.h"
#include "registers/register_queries.h"

namespace registers {
namespace {

namespace t = data::tables;
const data::RegisterTraits& traits() { return data::traitsOf(data::RegisterKind::Lateness); }

// Numbers the employee's rows first..first+k-1 in the order the store returns them.
mdb::Status numberRows(data::Store& school, const std::string& number, int first) {
  auto rows = school.select(employeeRowsQuery(traits(), number, {t::kSerial}));
  if (!rows) return rows.status();
  int n = first;
  for (const data::StoredRow& row : rows->rows) {
    MDB_TRY(school.update(traits().table, row.id, {{t::kSerial, mdb::Value{static_cast<double>(n)}}}));
    ++n;
  }
  return mdb::Status::ok();
}

}  // namespace

mdb::Result<LatenessAdded> LatenessEntries::add(data::Store& school, const Roster& roster,
                                                const std::vector<std::string>& ticked,
                                                const DateBoxes& dates, const EntryInput& input,
                                                const std::string& academicYear) {
  LatenessAdded result{0, input.hoursBox, input.minutesBox};
  std::vector<size_t> employees;  // roster position per ticked name that names an employee
  for (const std::string& name : ticked) {
    auto positions = positionsOfName(roster, name);
    if (!positions.empty()) employees.push_back(positions.front());
  }
  if (employees.empty()) return result;

  // Empty boxes count as "00"; the duration is checked before anything is written.
  std::string hoursText = input.hoursBox.empty() ? "00" : input.hoursBox;
  std::string minutesText = input.minutesBox.empty() ? "00" : input.minutesBox;
  auto hours = data::boxInteger(hoursText);
  if (!hours) return hours.status();
  auto minutes = data::boxInteger(minutesText);
  if (!minutes) return minutes.status();
  auto total = data::durationMinutes(*hours, *minutes);
  if (!total) return total.status();
  auto durationType = school.fieldType(traits().table, t::kDuration);
  if (!durationType) return ClickTransaction::named(school, durationType.status());
  auto duration = data::encodeDuration(*total, *durationType);
  if (!duration) return ClickTransaction::named(school, duration.status());

  mdb::Status done = ClickTransaction::run(school, [&]() -> mdb::Status {
    for (size_t position : employees) {
      const std::string& number = roster.numbers[position];
      auto existing = school.select(employeeRowsQuery(traits(), number, {t::kSerial}));
      if (!existing) return existing.status();
      size_t serial = existing->rows.size() + 1;
      if (serial > static_cast<size_t>(kHighestSerial)) return serialRefused(number);
      std::vector<data::Field> fields{{t::kEmployeeNumber, mdb::Value{number}},
                                      {t::kSerial, mdb::Value{static_cast<double>(serial)}}};
      for (data::Field& f : writtenDateFields(traits(), dates)) fields.push_back(std::move(f));
      fields.push_back({traits().choiceField, storedChoice(input.choiceIndex)});
      fields.push_back({t::kAcademicYear, mdb::Value{academicYear}});
      fields.push_back({traits().textField, mdb::Value{input.text}});
      fields.push_back({t::kDuration, *duration});
      auto appended = school.append(traits().table, fields);
      if (!appended) return appended.status();
      ++result.rowsWritten;
    }
    return mdb::Status::ok();
  });
  if (!done) return done;
  result.hoursBox = hoursText;
  result.minutesBox = minutesText;
  return result;
}

mdb::Result<int> LatenessEntries::remove(data::Store& school, const Roster& roster,
                                         const std::vector<std::string>& ticked, const DateBoxes& dates) {
  int removed = 0;
  mdb::Status done = ClickTransaction::run(school, [&]() -> mdb::Status {
    for (const std::string& name : ticked) {
      for (size_t position : positionsOfName(roster, name)) {
        const std::string& number = roster.numbers[position];
        auto onDate = school.select(dayRowsQuery(traits(), number, dates, {t::kSerial}));
        if (!onDate) return onDate.status();
        if (onDate->rows.empty()) continue;  // a namesake without a row on the date
        MDB_TRY(school.remove(traits().table, onDate->rows.front().id));
        ++removed;
        MDB_TRY(numberRows(school, number, 1001));
        MDB_TRY(numberRows(school, number, 1));
        break;
      }
    }
    return mdb::Status::ok();
  });
  if (!done) return done;
  return removed;
}

DetailsView LatenessEntries::details(data::Store* school, const Roster& roster, const std::string& name,
                                     const DateBoxes& dates) {
  DetailsView view;
  view.minutesBox = "00";
  view.hoursBox = "00";
  view.text.clear();
  if (school == nullptr) return view;
  for (size_t position : positionsOfName(roster, name)) {
    auto onDate = school->select(dayRowsQuery(traits(), roster.numbers[position], dates));
    if (!onDate) {
      if (view.skipped.isOk()) view.skipped = onDate.status();
      continue;
    }
    if (onDate->rows.empty()) continue;
    const data::RowSet& rows = *onDate;
    view.choice = choiceFromStored(rows.at(0, traits().choiceField), traits().choices.size());
    const mdb::Value& reason = rows.at(0, traits().textField);
    if (!mdb::isNull(reason)) view.text = data::valueText(reason);
    // An unreadable duration counts as 0 minutes, as the host's did.
    int minutes = data::minutesOfDay(rows.at(0, t::kDuration)).value_or(0);
    view.minutesBox = data::numberText(static_cast<int64_t>(minutes % 60));
    view.hoursBox = data::numberText(static_cast<int64_t>(minutes / 60));
    return view;
  }
  return view;
}

}  // namespace registers
