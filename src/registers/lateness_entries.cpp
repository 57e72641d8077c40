#include "registers/lateness_entries.h"

#include <map>
#include <optional>
#include <set>

#include "data/duration.h"
#include "data/register_kind.h"
#include "data/school_tables.h"
#include "data/text_rules.h"
#include "data/value_conversion.h"
#include "registers/click_transaction.h"
#include "registers/entry_rules.h"
#include "registers/register_entries.h"
#include "registers/register_queries.h"
#include "registers/ticked_employee_rows.h"

namespace registers {
namespace {

namespace t = data::tables;
const RegisterEntries& entries() {
  static const RegisterEntries lateness{data::RegisterKind::Lateness};
  return lateness;
}
const data::RegisterTraits& traits() { return entries().traits(); }

// One of an employee's remaining rows: where it stands and the serial it holds now.
struct NumberedRow {
  data::RowId id;
  mdb::Value serial;
};

// Renumbers an employee's remaining rows 1, 2… in the store's order, through 1001, 1002… so that
// no two of his rows ever share a serial, and sets each row's serial to what it now holds. A row
// that already holds its final serial (as stored) is left alone in both passes: it can clash
// with none of the others, and the rows end the same.
mdb::Status renumber(data::Store& school, std::vector<NumberedRow>& rows, mdb::ColumnType serialType) {
  std::vector<std::pair<size_t, int>> changing;  // position in rows, final serial
  std::vector<mdb::Value> finals;
  for (size_t k = 0; k < rows.size(); ++k) {
    auto final = data::convertForField(mdb::Value{static_cast<double>(k + 1)}, serialType, t::kSerial);
    if (!final) return final.status();
    if (!(*final == rows[k].serial)) changing.emplace_back(k, static_cast<int>(k + 1));
    finals.push_back(std::move(*final));
  }
  for (int base : {1000, 0}) {
    for (const auto& [k, serial] : changing)
      MDB_TRY(
          school.update(traits().table, rows[k].id, {{t::kSerial, mdb::Value{static_cast<double>(base + serial)}}}));
  }
  for (size_t k = 0; k < rows.size(); ++k) rows[k].serial = std::move(finals[k]);
  return mdb::Status::ok();
}

}  // namespace

mdb::Result<LatenessAdded> LatenessEntries::addEmployees(data::Store& school, const Roster& roster,
                                                         const std::vector<RosterPositions>& ticked,
                                                         const DateBoxes& dates, const EntryInput& input,
                                                         const std::string& academicYear) {
  LatenessAdded result{0, input.hoursBox, input.minutesBox};
  const std::vector<std::string> numbers = RegisterEntries::firstEmployees(roster, ticked);
  if (numbers.empty()) return result;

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
  MDB_TRY(entries().refuseUnstorableText(school, input.text));

  TickedEmployeeRows ticks(numbers);
  mdb::Status done = ClickTransaction::run(school, [&]() -> mdb::Status {
    // Each employee's serial is his row count plus 1, counting the rows this click adds: one
    // read of every ticked employee's rows, then the count kept up as rows are appended.
    auto existing = ticks.select(school, traits().table, {}, {});
    if (!existing) return existing.status();
    std::vector<size_t> counts;
    for (const auto& rows : ticks.split(*existing)) counts.push_back(rows.size());
    auto numberType = school.fieldType(traits().table, t::kEmployeeNumber);
    if (!numberType) return numberType.status();
    for (const std::string& number : numbers) {
      size_t serial = counts[ticks.indexOf(number)] + 1;
      if (serial > static_cast<size_t>(kHighestSerial)) return serialRefused(number);
      std::vector<data::Field> fields = entries().addedRow(number, static_cast<int>(serial), dates, input,
                                                           academicYear);
      fields.push_back({t::kDuration, *duration});
      auto appended = school.append(traits().table, fields);
      if (!appended) return appended.status();
      ++result.rowsWritten;
      // The new row counts for every employee whose filter selects the number as stored.
      auto stored = data::convertForField(mdb::Value{number}, *numberType, t::kEmployeeNumber);
      if (!stored) return stored.status();
      for (size_t i : ticks.holders(*stored)) ++counts[i];
    }
    return mdb::Status::ok();
  });
  if (!done) return done;
  result.hoursBox = hoursText;
  result.minutesBox = minutesText;
  return result;
}

mdb::Result<int> LatenessEntries::removeEmployees(data::Store& school, const Roster& roster,
                                                  const std::vector<RosterPositions>& ticked, const DateBoxes& dates) {
  // One read before any change: all rows of the same employees, and among them the rows on the
  // date, picked with the equality rule the filtered read applies. Removing and renumbering keep
  // every other row where it is (a rewrite keeps its RowId), so the rows the host re-read after
  // each change are these, less the rows removed so far.
  data::RowSet all;
  std::vector<std::vector<size_t>> rowsOf;
  std::optional<mdb::ColumnType> serialType;
  std::map<data::RowId, mdb::Value> serials;  // rows renumbered so far

  RegisterEntries::Removal steps;
  steps.dayRows = [&](const TickedEmployeeRows& ticks) -> mdb::Result<data::RowSet> {
    const std::vector<data::Condition> onTheDate = dateConditions(traits(), dates);
    std::vector<std::string> fields{t::kSerial};
    for (const data::Condition& c : onTheDate) fields.push_back(c.field);
    auto read = ticks.select(school, traits().table, {}, fields);
    if (!read) return read.status();
    all = std::move(*read);
    data::RowSet onDate;
    onDate.columns = all.columns;
    for (size_t r = 0; r < all.rows.size(); ++r) {
      bool held = true;
      for (const data::Condition& c : onTheDate) held = held && data::conditionMatches(all.at(r, c.field), c.value);
      if (held) onDate.rows.push_back(all.rows[r]);
    }
    auto type = school.fieldType(traits().table, t::kSerial);
    if (!type) return type.status();
    serialType = *type;
    rowsOf = ticks.split(all);
    serials.clear();
    return onDate;
  };
  steps.afterRemoval = [&](size_t employee, const std::set<data::RowId>& gone) -> mdb::Status {
    std::vector<NumberedRow> rest;
    for (size_t r : rowsOf[employee]) {
      const data::RowId id = all.rows[r].id;
      if (gone.count(id)) continue;
      auto renumbered = serials.find(id);
      rest.push_back({id, renumbered != serials.end() ? renumbered->second : all.at(r, t::kSerial)});
    }
    MDB_TRY(renumber(school, rest, *serialType));
    // What the rows now hold, for a later employee whose filter selects them too.
    for (NumberedRow& row : rest) serials[row.id] = std::move(row.serial);
    return mdb::Status::ok();
  };
  return entries().removeFirstDayRows(school, roster, ticked, dates, steps);
}

DetailsView LatenessEntries::detailsOf(data::Store* school, const Roster& roster, const RosterPositions& who,
                                       const DateBoxes& dates) {
  DetailsView view;
  view.minutesBox = "00";
  view.hoursBox = "00";
  auto rows = entries().firstDayRows(school, roster, who, dates, view);
  if (!rows) return view;
  // An unreadable duration counts as 0 minutes, as the host's did.
  int minutes = data::minutesOfDay(rows->at(0, t::kDuration)).value_or(0);
  view.minutesBox = data::numberText(static_cast<int64_t>(minutes % 60));
  view.hoursBox = data::numberText(static_cast<int64_t>(minutes / 60));
  return view;
}

}  // namespace registers
