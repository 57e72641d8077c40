// The database the write-operations fuzz target starts from: made once per process by the
// engine (a new Jet 4 or Jet 3 file, one table with an index on its Text column), then kept as
// bytes so every input starts from the same image in memory.
#pragma once

#include <cstdint>
#include <vector>

namespace fuzzwrite {

inline constexpr const char* kTable = "ops";
inline constexpr uint16_t kNameChars = 40;

// The image of the new database; the process stops with a message when it cannot be made.
const std::vector<uint8_t>& templateImage(bool jet4);

}  // namespace fuzzwrite
