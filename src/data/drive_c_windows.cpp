#include <string>

#include "data/school_files.h"

namespace data {

// The drive itself: "C:" + "/ziro95" is C:\ziro95, where the host program keeps its files.
std::string driveCFolder() { return "C:"; }

}  // namespace data
