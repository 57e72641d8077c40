// A Jet 4 database image built in memory for benchmarks: the catalog and one lateness-like table
// of any number of rows (text employee number, day/month/year integers, texts), laid out as Access
// lays out a table: data pages listed by a reference usage map, compressed-unicode text.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

struct SyntheticShape {
  uint32_t employees = 1000;
  uint32_t rowsPerEmployee = 200;
};

// The table is named "em_takhir" with columns numberh (Text), mosalsal (Double), date1_d,
// date1_m, date1_y, alnow (Integer), almodah, alsabab, aamderasi (Text). Employee e's k-th row has
// numberh = e, date1_d = k % 30 + 1, date1_m = k / 30 % 12 + 1, date1_y = 1440 + k / 360.
std::vector<uint8_t> makeSyntheticDatabase(const SyntheticShape& shape);

}  // namespace bench
