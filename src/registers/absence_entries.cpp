#include "registers/absence_entries.h"

#include <cmath>
#include <optional>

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
  static const RegisterEntries absence{data::RegisterKind::Absence};
  return absence;
}
const data::RegisterTraits& traits() { return entries().traits(); }

// The serial of the employee's row the store returns last, as the host's 16-bit integer; 0 when
// the employee has no row.
mdb::Result<int> lastSerial(const mdb::Value* stored, const std::string& number) {
  if (stored == nullptr) return 0;
  std::optional<double> value;
  if (const auto* text = std::get_if<std::string>(stored)) {
    value = data::numberInText(*text);
  } else {
    value = data::numericValue(*stored);
  }
  if (value) {
    double whole = std::nearbyint(*value);
    if (whole >= -32768 && whole <= 32767) return static_cast<int>(whole);
  }
  return mdb::Status::error(
      mdb::ErrorCode::InvalidArgument, mdb::ErrorKind::Explained,
      "تسلسل آخر صف غياب للموظف رقم " + number + " ليس عددًا صحيحًا مقبولًا (\"" + data::valueText(*stored) + "\")");
}

// An employee's row that the store returns last: where it stands and its serial.
struct LastRow {
  data::RowId id;
  mdb::Value serial;
};

}  // namespace

mdb::Result<int> AbsenceEntries::addEmployees(data::Store& school, const Roster& roster,
                                              const std::vector<RosterPositions>& ticked, const DateBoxes& dates,
                                              const EntryInput& input, const std::string& academicYear) {
  const std::vector<std::string> numbers = RegisterEntries::firstEmployees(roster, ticked);
  // Nothing to record: nothing is read or locked.
  if (numbers.empty()) return 0;
  MDB_TRY(entries().refuseUnstorableText(school, input.text));
  TickedEmployeeRows ticks(numbers);

  int written = 0;
  mdb::Status done = ClickTransaction::run(school, [&]() -> mdb::Status {
    // One read of every ticked employee's rows; a row this click appends becomes an employee's
    // last row when it stands after that employee's last row in the store's order.
    auto existing = ticks.select(school, traits().table, {}, {t::kSerial});
    if (!existing) return existing.status();
    std::vector<std::optional<LastRow>> last(ticks.numbers().size());
    const auto rowsOf = ticks.split(*existing);
    for (size_t i = 0; i < rowsOf.size(); ++i) {
      if (rowsOf[i].empty()) continue;
      const size_t r = rowsOf[i].back();
      last[i] = LastRow{existing->rows[r].id, existing->at(r, t::kSerial)};
    }
    auto numberType = school.fieldType(traits().table, t::kEmployeeNumber);
    if (!numberType) return numberType.status();
    auto serialType = school.fieldType(traits().table, t::kSerial);
    if (!serialType) return serialType.status();
    for (const std::string& number : numbers) {
      const auto& mine = last[ticks.indexOf(number)];
      auto lastOne = lastSerial(mine ? &mine->serial : nullptr, number);
      if (!lastOne) return lastOne.status();
      int serial = *lastOne + 1;
      if (serial > kHighestSerial) return serialRefused(number);
      auto appended = school.append(traits().table, entries().addedRow(number, serial, dates, input, academicYear));
      if (!appended) return appended.status();
      ++written;
      // The values as stored, for the employees whose filter selects the new row.
      auto storedNumber = data::convertForField(mdb::Value{number}, *numberType, t::kEmployeeNumber);
      if (!storedNumber) return storedNumber.status();
      auto storedSerial = data::convertForField(mdb::Value{static_cast<double>(serial)}, *serialType, t::kSerial);
      if (!storedSerial) return storedSerial.status();
      for (size_t i : ticks.holders(*storedNumber))
        if (!last[i] || last[i]->id < *appended) last[i] = LastRow{*appended, *storedSerial};
    }
    return mdb::Status::ok();
  });
  if (!done) return done;
  return written;
}

mdb::Result<int> AbsenceEntries::removeEmployees(data::Store& school, const Roster& roster,
                                                 const std::vector<RosterPositions>& ticked, const DateBoxes& dates) {
  // Absence rows are never renumbered: the rows on the date are all a removal needs.
  RegisterEntries::Removal steps;
  steps.dayRows = [&](const TickedEmployeeRows& ticks) {
    return ticks.select(school, traits().table, dateConditions(traits(), dates), {});
  };
  return entries().removeFirstDayRows(school, roster, ticked, dates, steps);
}

DetailsView AbsenceEntries::detailsOf(data::Store* school, const Roster& roster, const RosterPositions& who,
                                      const DateBoxes& dates) {
  DetailsView view;
  entries().firstDayRows(school, roster, who, dates, view);
  return view;
}

}  // namespace registers
