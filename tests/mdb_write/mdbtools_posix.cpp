// mdbtools as a second reader of the files the writer made, through the shell.
#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "write_test_support.h"

namespace mdb::write::testing {

// Commands go through the shell, and the exit code is what tells a caller whether a tool is
// present, while the captured output is what the table reader splits into rows. Without a normal
// exit, whether popen fails or a signal ends the child, status becomes -1.
std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  std::array<char, 65536> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  int rc = ::pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

bool haveMdbTools() {
  int st = 0;
  run("command -v mdb-export >/dev/null 2>&1", &st);
  return st == 0;
}

std::vector<std::vector<std::string>> mdbExport(const std::string& file, const std::string& table) {
  // Control characters separate fields and rows, so commas, quotes and line breaks inside a memo
  // cannot split a value. NULL is printed as its own marker to differ from an empty text.
  std::string out = run(
      "mdb-export -H -Q -d '\x1f' -R '\x1e' -0 '<NULL>' -b hex -D '%Y-%m-%d %H:%M:%S' -T '%Y-%m-%d %H:%M:%S' '" + file +
      "' '" + table + "' 2>/dev/null");
  std::vector<std::vector<std::string>> rows;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\x1e', start);
    // A last row without a terminator still counts.
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    std::vector<std::string> fields;
    size_t f = 0;
    // Runs once more than there are separators, so an empty field at the end of a row is kept.
    while (true) {
      size_t e = line.find('\x1f', f);
      fields.push_back(line.substr(f, e == std::string::npos ? std::string::npos : e - f));
      if (e == std::string::npos) break;
      f = e + 1;
    }
    rows.push_back(std::move(fields));
    start = end + 1;
  }
  return rows;
}

}  // namespace mdb::write::testing
