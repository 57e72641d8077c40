/*
 * Flushes a descriptor with fsync and turns errno into text when that fails.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "reports/disk_flush.h"

namespace reports {

std::optional<std::string> flushToDisk(int descriptor) {
  if (::fsync(descriptor) != 0) return std::string(std::strerror(errno));
  return std::nullopt;
}

}  // namespace reports
