// A new, empty folder of the test's own under the system's temporary folder. Its name ends in
// random letters, and it is made only when no other has that name, as mkdtemp does (which Windows
// lacks).
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace register_test {

// Makes the folder and gives its path; removing it is the caller's.
inline std::filesystem::path newTemporaryFolder(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::random_device seed;
  std::mt19937_64 random(seed());
  const fs::path parent = fs::temp_directory_path();
  for (;;) {
    std::string name = prefix + "-";
    for (int i = 0; i < 8; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    // False when the name was there already: then another name.
    if (fs::create_directory(parent / name)) {
      fs::permissions(parent / name, fs::perms::owner_all, fs::perm_options::replace);
      return parent / name;
    }
  }
}

// The same folder, removed with all it holds when the object goes.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& prefix) : path_(newTemporaryFolder(prefix)) {}
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace register_test
