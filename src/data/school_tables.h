// The host system's tables and fields that the program reads and writes, named once.
#pragma once

#include "data/memory_store.h"

namespace data::tables {

// Registry file REP3.mdb.
inline constexpr const char* kSchools = "MAR1";
inline constexpr const char* kSchoolName = "mar1";
inline constexpr const char* kSchoolCode = "code";

// School database.
inline constexpr const char* kSchoolSettings = "sch_start1";
inline constexpr const char* kAcademicYear = "aamderasi";  // also in em_takhir and em_gheyab
inline constexpr const char* kEmployees = "em_empolyee";
inline constexpr const char* kEmployeeNumber = "numberh";  // also in em_takhir and em_gheyab
inline constexpr const char* kName1 = "name1";
inline constexpr const char* kName2 = "name2";
inline constexpr const char* kName3 = "name3";
inline constexpr const char* kName4 = "name4";
inline constexpr const char* kSerial = "mosalsal";
inline constexpr const char* kLateness = "em_takhir";
inline constexpr const char* kDuration = "almodah";
inline constexpr const char* kAbsence = "em_gheyab";

// Field types of a school database made in memory; the host's files differ from school to school.
struct SchoolTableTypes {
  mdb::ColumnType employeeNumber = mdb::ColumnType::Text;  // numberh of em_empolyee
  mdb::ColumnType registerNumber = mdb::ColumnType::Text;  // numberh of em_takhir / em_gheyab
  mdb::ColumnType dateParts = mdb::ColumnType::Integer;    // day, month and year fields
  mdb::ColumnType serial = mdb::ColumnType::Double;        // mosalsal
  mdb::ColumnType duration = mdb::ColumnType::Text;        // almodah
  mdb::Value datePartDefault = mdb::Value{int16_t{0}};     // what an unwritten date part holds
};

// Adds MAR1 (mar1, code as Text) to a registry store.
void addRegistryTables(MemoryStore& registry);
// Adds sch_start1, em_empolyee, em_takhir and em_gheyab with the host's fields.
void addSchoolTables(MemoryStore& school, const SchoolTableTypes& types = {});

}  // namespace data::tables
