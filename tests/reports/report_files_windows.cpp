#include "report_files.h"

namespace reports_test {

bool FileSizeLimit::available() { return false; }

// Never active: the rows that need it are left out where available() says so.
FileSizeLimit::FileSizeLimit(std::uint64_t) {}

FileSizeLimit::~FileSizeLimit() = default;

std::optional<std::string> fullDevice() { return std::nullopt; }

std::optional<std::string> nullDevice() { return std::nullopt; }

bool symbolicLinks() { return false; }

std::optional<std::string> systemWords(const std::string&) { return std::nullopt; }

bool pointDriveCAt(const std::string&) { return false; }

}  // namespace reports_test
