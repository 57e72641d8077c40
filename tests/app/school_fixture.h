// Schools held in memory for the window tests and the screenshots: a registry with three schools
// (codes 1, 2 and 7), each with its academic year and employees with four-part Arabic names.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "data/hijri_date.h"
#include "data/memory_store.h"

namespace apptest {

inline constexpr const char* kFolder = "/virtual/drive_c/ziro95";

struct SchoolSpec {
  std::string code;
  std::string name;
  std::string academicYear;
  std::vector<std::vector<std::string>> employees;  // number, name1..name4
};

// The three schools, in the registry's order.
std::vector<SchoolSpec> threeSchools();

// An opener holding REP3.mdb with the given schools (none: single-school mode, then maAREF.mdb
// holds `single`) and each school's database.
std::shared_ptr<data::MemoryStoreOpener> makeSchools(const std::vector<SchoolSpec>& schools,
                                                     const SchoolSpec* single = nullptr);

std::string schoolPath(const std::string& code);
std::string registryPath();

// Noon of 2026-12-16, which is 7 Rajab 1448 in the Umm al-Qura reckoning.
data::Clock fixedClock();
inline constexpr int kTodayDay = 7, kTodayMonth = 7, kTodayYear = 1448;

// Appends a lateness row for an employee on a Hijri date.
void addLateness(data::MemoryStore& school, const std::string& number, int serial, int day, int month, int year,
                 int kind, const std::string& reason);

}  // namespace apptest
