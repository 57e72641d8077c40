// The property blob Access keeps in MSysObjects.LvProp ("MR2\0" in Jet 4, "KKD\0" in Jet 3):
// a name list, then one block of properties for the table (block name empty) and one per
// column (block name = column name). Required and DefaultValue live here, not in the TDEF.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mdb/status.h"
#include "mdb/value.h"

namespace mdb::write {

struct Property {
  uint8_t type = 0;  // column type code of the value
  uint8_t flags = 0;
  std::vector<uint8_t> bytes;
};

struct PropertyBlock {
  std::string name;  // empty for the table itself
  std::vector<std::pair<std::string, Property>> properties;
  const Property* find(std::string_view property) const;
};

struct PropertyBlob {
  bool jet4 = true;
  uint16_t codePage = 1252;
  std::vector<PropertyBlock> blocks;

  const PropertyBlock* block(std::string_view name) const;  // case-insensitive
  // A Text/Memo property as UTF-8, a Boolean property as "1"/"0".
  std::optional<std::string> text(std::string_view blockName, std::string_view property) const;
  bool flag(std::string_view blockName, std::string_view property) const;
};

Result<PropertyBlob> parsePropertyBlob(const std::vector<uint8_t>& bytes, bool jet4, uint16_t codePage);
Result<std::vector<uint8_t>> buildPropertyBlob(const PropertyBlob& blob);

// Helpers to build properties.
Property textProperty(const std::string& utf8, bool jet4, uint16_t codePage);
Property boolProperty(bool value);

}  // namespace mdb::write
