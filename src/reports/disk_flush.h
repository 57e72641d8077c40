// Putting a written file's bytes on the disk itself, past the system's cache: fsync on POSIX,
// FlushFileBuffers on Windows. One file per platform.
#pragma once

#include <optional>
#include <string>

namespace reports {

// Flushes the open file `descriptor` (a C runtime file descriptor, as QFileDevice::handle gives).
// Nothing when done, else the system's reason in one line ("Input/output error").
std::optional<std::string> flushToDisk(int descriptor);

}  // namespace reports
