#include "write_test_support.h"

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace mdb::write::testing {

std::optional<std::string> fixture(const std::string& relative) {
  fs::path p = fs::path(REGISTER_FIXTURES) / relative;
  if (!fs::exists(p)) return std::nullopt;
  return p.string();
}

TempCopy::TempCopy() {
  std::string tmpl = (fs::temp_directory_path() / "mdbwrite-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  char* made = ::mkdtemp(buf.data());
  dir_ = made ? made : tmpl;
}

TempCopy::TempCopy(const std::string& source, const std::string& name) : TempCopy() {
  path_ = (fs::path(dir_) / name).string();
  fs::copy_file(source, path_, fs::copy_options::overwrite_existing);
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
}

TempCopy::~TempCopy() {
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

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
  std::string out = run(
      "mdb-export -H -Q -d '\x1f' -R '\x1e' -0 '<NULL>' -b hex -D '%Y-%m-%d %H:%M:%S' -T '%Y-%m-%d %H:%M:%S' '" + file +
      "' '" + table + "' 2>/dev/null");
  std::vector<std::vector<std::string>> rows;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\x1e', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    std::vector<std::string> fields;
    size_t f = 0;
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
