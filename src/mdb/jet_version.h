#pragma once

#include <cstdint>

namespace mdb {

// The two file formats the engine reads: Jet 3 (Access 95/97) and Jet 4 (Access 2000-2003).
enum class JetVersion : uint8_t { Jet3 = 0, Jet4 = 1 };

}  // namespace mdb
