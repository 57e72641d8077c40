// A count with its noun, as Arabic agrees the noun with the number: "يوم واحد", "يومان",
// "3 أيام", "11 يومًا", "100 يوم", "103 أيام".
#pragma once

#include <cstdint>
#include <string>

namespace reports {

struct ArabicNoun {
  const char* singular;    // يوم: 0, 1 (with "واحد"), 100, 101, 102 ...
  const char* dual;        // يومان: 2
  const char* plural;      // أيام: 3 to 10 (and 103 to 110 ...)
  const char* accusative;  // يومًا: 11 to 99 (and 111 to 199 ...)
};

inline constexpr ArabicNoun kDays{"يوم", "يومان", "أيام", "يومًا"};
inline constexpr ArabicNoun kEmployees{"موظف", "موظفان", "موظفين", "موظفًا"};

std::string countedNoun(int64_t count, const ArabicNoun& noun);

}  // namespace reports
