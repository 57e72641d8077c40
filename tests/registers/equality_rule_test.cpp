// The roster's own comparisons of employee numbers follow the engine's equality rule: the case
// table's rows whose condition is a text (an employee number as the roster holds it) give the same
// answers in the roster refresh and in the click's split of many employees' rows.
#include <gtest/gtest.h>

#include "data/memory_store.h"
#include "data/school_tables.h"
#include "data/value_conversion.h"
#include "registers/roster_refresh.h"
#include "registers/ticked_employee_rows.h"
#include "support/equality_cases.h"

namespace registers {
namespace {

namespace t = data::tables;
using mdb::Value;

const DateBoxes kDay{"1", "9", "1445"};

TEST(RosterEquality, TickedRowsSplitByTheEnginesRule) {
  size_t run = 0;
  for (const equality::Case& c : equality::cases()) {
    const auto* number = std::get_if<std::string>(&c.condition);
    if (number == nullptr) continue;
    TickedEmployeeRows ticked({*number});
    data::RowSet rows;
    rows.columns = {t::kEmployeeNumber};
    rows.rows.push_back(data::StoredRow{{}, {c.stored}});
    auto of = ticked.split(rows);
    ASSERT_EQ(of.size(), 1u);
    EXPECT_EQ(of[0].size(), c.equal ? 1u : 0u) << c.what;
    ++run;
  }
  EXPECT_GT(run, 15u);
}

TEST(RosterEquality, RosterRefreshRecordsByTheEnginesRule) {
  size_t run = 0;
  for (const equality::Case& c : equality::cases()) {
    const auto* number = std::get_if<std::string>(&c.condition);
    if (number == nullptr) continue;
    // The register's numberh takes the case's column type; the store must hold the value as it is.
    auto held = data::convertForField(c.stored, c.column, "numberh");
    if (!held.isOk() || !(mdb::isNull(c.stored) || *held == c.stored)) continue;
    data::MemoryStore school("/s.mdb");
    data::tables::SchoolTableTypes types;
    types.registerNumber = c.column;
    data::tables::addSchoolTables(school, types);
    ASSERT_TRUE(
        school.append(t::kEmployees, {{t::kEmployeeNumber, Value{*number}}, {t::kName1, Value{std::string("علي")}}})
            .isOk());
    ASSERT_TRUE(school
                    .append(t::kLateness, {{t::kEmployeeNumber, c.stored},
                                           {t::kSerial, Value{1.0}},
                                           {"date1_d", Value{kDay.day}},
                                           {"date1_m", Value{kDay.month}},
                                           {"date1_y", Value{kDay.year}}})
                    .isOk())
        << c.what;
    auto refreshed = RosterRefresh::run(school, data::RegisterKind::Lateness, kDay);
    ASSERT_TRUE(refreshed.isOk()) << c.what << ": " << refreshed.status().message();
    EXPECT_EQ(refreshed->view.recorded.size(), c.equal ? 1u : 0u) << c.what;
    ++run;
  }
  EXPECT_GT(run, 10u);
}

}  // namespace
}  // namespace registers
