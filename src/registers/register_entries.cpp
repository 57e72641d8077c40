/*
 * Turns ticked roster rows into rows to add, delete or show, using the table and column names in
 * traits_. Adding goes through firstEmployees, refuseUnstorableText and addedRow, which write
 * nothing themselves; the calling register appends the result. Removal runs its own transaction
 * and calls back into the register through Removal, first to read the day's rows and then after
 * each deletion. Showing details is a plain read that tries one employee after another.
 */
#include "registers/register_entries.h"

#include "data/school_tables.h"
#include "data/text_rules.h"
#include "registers/click_transaction.h"
#include "registers/entry_rules.h"
#include "registers/register_queries.h"

namespace registers {

namespace t = data::tables;

std::vector<std::string> RegisterEntries::firstEmployees(const Roster& roster,
                                                         const std::vector<RosterPositions>& ticked) {
  std::vector<std::string> numbers;
  // Ticked rows {4, 7}, {} and {4} give the number at position 4 twice: namesake 7 is never used
  // and the empty one is dropped.
  for (const RosterPositions& positions : ticked)
    if (!positions.empty()) numbers.push_back(roster.numbers[positions.front()]);
  return numbers;
}

mdb::Status RegisterEntries::refuseUnstorableText(data::Store& school, const std::string& text) const {
  mdb::Status held = checkStorableText(school, traits_, text);
  // An Explained refusal is returned unchanged; other failures first pass through
  // ClickTransaction::named.
  if (held.isOk() || held.kind() == mdb::ErrorKind::Explained) return held;
  return ClickTransaction::named(school, held);
}

std::vector<data::Field> RegisterEntries::addedRow(const std::string& number, int serial, const DateBoxes& dates,
                                                   const EntryInput& input, const std::string& academicYear) const {
  std::vector<data::Field> fields{{t::kEmployeeNumber, mdb::Value{number}},
                                  {t::kSerial, mdb::Value{static_cast<double>(serial)}}};
  for (data::Field& f : writtenDateFields(traits_, dates)) fields.push_back(std::move(f));
  fields.push_back({traits_.choiceField, storedChoice(input.choiceIndex)});
  fields.push_back({t::kAcademicYear, mdb::Value{academicYear}});
  fields.push_back({traits_.textField, mdb::Value{input.text}});
  return fields;
}

mdb::Result<int> RegisterEntries::removeFirstDayRows(data::Store& school, const Roster& roster,
                                                     const std::vector<RosterPositions>& ticked, const DateBoxes& dates,
                                                     const Removal& steps) const {
  std::vector<std::string> numbers;
  // Takes every namesake, not just the first, because only the read shows which of them has a row
  // on the date.
  for (const RosterPositions& positions : ticked)
    for (size_t position : positions) numbers.push_back(roster.numbers[position]);
  TickedEmployeeRows ticks(numbers);
  if (ticks.numbers().empty()) return 0;
  {
    // This read only decides whether a transaction is begun; the rows to delete are read again
    // inside it by steps.dayRows.
    auto onDate = ticks.select(school, traits_.table, dateConditions(traits_, dates), {});
    if (!onDate) return ClickTransaction::named(school, onDate.status());
    if (onDate->rows.empty()) return 0;
  }

  int removed = 0;
  mdb::Status done = ClickTransaction::run(school, [&]() -> mdb::Status {
    auto onDate = steps.dayRows(ticks);
    if (!onDate) return onDate.status();
    const auto onDateOf = ticks.split(*onDate);
    std::set<data::RowId> gone;
    for (const RosterPositions& positions : ticked) {
      for (size_t position : positions) {
        const size_t employee = ticks.indexOf(roster.numbers[position]);
        const data::StoredRow* first = nullptr;
        for (size_t r : onDateOf[employee]) {
          // onDateOf is not updated by deletions, so gone keeps a row from being taken twice. If
          // an employee with rows A and B is ticked twice, the first tick deletes A and the second
          // skips A and deletes B.
          if (gone.count(onDate->rows[r].id)) continue;
          first = &onDate->rows[r];
          break;
        }
        if (first == nullptr) continue;  // a namesake without a row on the date
        MDB_TRY(school.remove(traits_.table, first->id));
        gone.insert(first->id);
        ++removed;
        // Must follow the insert into gone, since lateness renumbers whatever gone does not list.
        // An error here ends the transaction body.
        if (steps.afterRemoval) MDB_TRY(steps.afterRemoval(employee, gone));
        break;
      }
    }
    return mdb::Status::ok();
  });
  if (!done) return done;
  return removed;
}

std::optional<data::RowSet> RegisterEntries::firstDayRows(data::Store* school, const Roster& roster,
                                                          const RosterPositions& who, const DateBoxes& dates,
                                                          DetailsView& view) const {
  if (school == nullptr) return std::nullopt;
  for (size_t position : who) {
    if (position >= roster.numbers.size()) continue;
    auto onDate = school->select(dayRowsQuery(traits_, roster.numbers[position], dates));
    if (!onDate) {
      // The failure stays in view even if a later namesake supplies the details.
      if (view.skipped.isOk()) view.skipped = onDate.status();
      continue;
    }
    if (onDate->rows.empty()) continue;
    view.choice = choiceFromStored(onDate->at(0, traits_.choiceField), traits_.choices.size());
    const mdb::Value& text = onDate->at(0, traits_.textField);
    if (!mdb::isNull(text)) view.text = data::valueText(text);
    // Moved last, after the choice and text have been taken from it.
    return std::move(*onDate);
  }
  return std::nullopt;
}

}  // namespace registers
