/*
 * Declares the layout of the registry and school tables in a MemoryStore, one addTable call per
 * table. Each column gives name, type, default and maximum length, where {} as default means null.
 * The length counts only for Text columns, so the 20 on a date part matters only when
 * SchoolTableTypes makes it Text. Calling either function again empties its tables.
 */
#include "data/school_tables.h"

namespace data::tables {

using mdb::ColumnType;

void addRegistryTables(MemoryStore& registry) {
  registry.addTable(kSchools, {{kSchoolName, ColumnType::Text, {}, 100}, {kSchoolCode, ColumnType::Text, {}, 20}});
}

void addSchoolTables(MemoryStore& school, const SchoolTableTypes& types) {
  school.addTable(kSchoolSettings, {{kAcademicYear, ColumnType::Text, {}, 20}});
  school.addTable(kEmployees, {{kEmployeeNumber, types.employeeNumber, {}, 20},
                               {kName1, ColumnType::Text, {}, 50},
                               {kName2, ColumnType::Text, {}, 50},
                               {kName3, ColumnType::Text, {}, 50},
                               {kName4, ColumnType::Text, {}, 50}});
  // The literal field names repeat those in traitsOf, so a change must be made in both places.
  // Defaults enter a row without conversion, so datePartDefault has to suit the type chosen in
  // dateParts.
  school.addTable(kLateness, {{kEmployeeNumber, types.registerNumber, {}, 20},
                              {kSerial, types.serial, {}, 20},
                              {"date1_d", types.dateParts, types.datePartDefault, 20},
                              {"date1_m", types.dateParts, types.datePartDefault, 20},
                              {"date1_y", types.dateParts, types.datePartDefault, 20},
                              {"alnow", ColumnType::Integer, {}, 20},
                              {kDuration, types.duration, {}, 50},
                              {"alsabab", ColumnType::Text, {}, 50},
                              {kAcademicYear, ColumnType::Text, {}, 20}});
  school.addTable(kAbsence, {{kEmployeeNumber, types.registerNumber, {}, 20},
                             {kSerial, types.serial, {}, 20},
                             {"date_d", types.dateParts, types.datePartDefault, 20},
                             {"date_m", types.dateParts, types.datePartDefault, 20},
                             {"date_y", types.dateParts, types.datePartDefault, 20},
                             {"othr", ColumnType::Integer, {}, 20},
                             {kAcademicYear, ColumnType::Text, {}, 20},
                             {"remark", ColumnType::Text, {}, 50}});
}

}  // namespace data::tables
