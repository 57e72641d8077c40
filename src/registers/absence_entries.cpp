#include "registers/absence_entries.h"

#include <cmath>
#include <optional>
#include <set>

#include "data/register_kind.h"
#include "data/school_tables.h"
#include "data/text_rules.h"
#include "data/value_conversion.h"
#include "registers/click_transaction.h"
#include "registers/entry_rules.h"
#include "registers/register_queries.h"
#include "registers/ticked_employee_rows.h"

namespace registers {
namespace {

namespace t = data::tables;
const data::RegisterTraits& traits() { return data::traitsOf(data::RegisterKind::Absence); }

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
  std::vector<std::string> numbers;  // per ticked row that stands for an employee: the first one's
  for (const RosterPositions& positions : ticked)
    if (!positions.empty()) numbers.push_back(roster.numbers[positions.front()]);
  // Nothing to record: nothing is read or locked.
  if (numbers.empty()) return 0;
  if (mdb::Status held = checkStorableText(school, traits(), input.text); !held)
    return held.kind() == mdb::ErrorKind::Explained ? held : ClickTransaction::named(school, held);
  TickedEmployeeRows ticks(numbers);

  int written = 0;
  mdb::Status done = ClickTransaction::run(school, [&]() -> mdb::Status {
    if (numbers.empty()) return mdb::Status::ok();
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
      std::vector<data::Field> fields{{t::kEmployeeNumber, mdb::Value{number}},
                                      {t::kSerial, mdb::Value{static_cast<double>(serial)}}};
      for (data::Field& f : writtenDateFields(traits(), dates)) fields.push_back(std::move(f));
      fields.push_back({traits().choiceField, storedChoice(input.choiceIndex)});
      fields.push_back({t::kAcademicYear, mdb::Value{academicYear}});
      fields.push_back({traits().textField, mdb::Value{input.text}});
      auto appended = school.append(traits().table, fields);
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
  std::vector<std::string> numbers;
  for (const RosterPositions& positions : ticked)
    for (size_t position : positions) numbers.push_back(roster.numbers[position]);
  TickedEmployeeRows ticks(numbers);
  // A click that would remove nothing writes nothing: it takes no lock, so it works while another
  // program holds the file.
  if (ticks.numbers().empty()) return 0;
  {
    auto onDate = ticks.select(school, traits().table, dateConditions(traits(), dates), {});
    if (!onDate) return ClickTransaction::named(school, onDate.status());
    if (onDate->rows.empty()) return 0;
  }

  int removed = 0;
  mdb::Status done = ClickTransaction::run(school, [&]() -> mdb::Status {
    if (ticks.numbers().empty()) return mdb::Status::ok();
    // One read of the ticked employees' rows on the date; a removal moves no other row, so the
    // rows the host re-read per name are these, less the ones removed so far.
    auto onDate = ticks.select(school, traits().table, dateConditions(traits(), dates), {});
    if (!onDate) return onDate.status();
    const auto onDateOf = ticks.split(*onDate);
    std::set<data::RowId> gone;
    for (const RosterPositions& positions : ticked) {
      for (size_t position : positions) {
        const data::StoredRow* first = nullptr;
        for (size_t r : onDateOf[ticks.indexOf(roster.numbers[position])]) {
          if (gone.count(onDate->rows[r].id)) continue;
          first = &onDate->rows[r];
          break;
        }
        if (first == nullptr) continue;  // a namesake without a row on the date
        MDB_TRY(school.remove(traits().table, first->id));
        gone.insert(first->id);
        ++removed;
        break;
      }
    }
    return mdb::Status::ok();
  });
  if (!done) return done;
  return removed;
}

DetailsView AbsenceEntries::detailsOf(data::Store* school, const Roster& roster, const RosterPositions& who,
                                      const DateBoxes& dates) {
  DetailsView view;
  view.text.clear();
  if (school == nullptr) return view;
  for (size_t position : who) {
    if (position >= roster.numbers.size()) continue;
    auto onDate = school->select(dayRowsQuery(traits(), roster.numbers[position], dates));
    if (!onDate) {
      if (view.skipped.isOk()) view.skipped = onDate.status();
      continue;
    }
    if (onDate->rows.empty()) continue;
    view.choice = choiceFromStored(onDate->at(0, traits().choiceField), traits().choices.size());
    const mdb::Value& remark = onDate->at(0, traits().textField);
    if (!mdb::isNull(remark)) view.text = data::valueText(remark);
    return view;
  }
  return view;
}

}  // namespace registers
