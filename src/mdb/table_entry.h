// One table as the catalog lists it; apart from database.h so the engine's catalog code can
// fill it without including the public Database.
#pragma once

#include <cstdint>
#include <string>

namespace mdb {

// One table as the catalog (MSysObjects) lists it.
struct TableEntry {
  std::string name;
  uint32_t definitionPage = 0;
  int32_t catalogId = 0;
  int32_t flags = 0;
  bool system = false;  // MSys* and other tables Access hides as system objects
};

}  // namespace mdb
