// The file as the engine opens it: the size handed out right after opening is the one the open
// saw, and every size asked for after a write or a resize is the file's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "mdb/file_backend.h"

namespace mdb {
namespace {

namespace fs = std::filesystem;

class FileBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("register-file-backend-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    path_ = (dir_ / "school.mdb").string();
    std::ofstream(path_, std::ios::binary) << std::string(4096, '\0');
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::string path_;
};

TEST_F(FileBackendTest, SizeFollowsEveryWriteAndResize) {
  auto opened = DiskFileBackend::open(path_, DiskFileBackend::Mode::ReadWrite);
  ASSERT_TRUE(opened.isOk()) << opened.status().message();
  DiskFileBackend& file = **opened;
  const std::vector<uint8_t> page(4096, 0xAB);

  // A write before anyone asked: the size asked for afterwards is the grown file's.
  ASSERT_TRUE(file.write(4096, page).isOk());
  EXPECT_EQ(*file.size(), 8192u);
  ASSERT_TRUE(file.resize(12288).isOk());
  EXPECT_EQ(*file.size(), 12288u);
  ASSERT_TRUE(file.resize(4096).isOk());
  EXPECT_EQ(*file.size(), 4096u);
}

TEST_F(FileBackendTest, GrowthByAnotherProgramIsSeenAfterTheFirstQuery) {
  auto opened = DiskFileBackend::open(path_, DiskFileBackend::Mode::ReadOnly);
  ASSERT_TRUE(opened.isOk()) << opened.status().message();
  DiskFileBackend& file = **opened;
  EXPECT_EQ(*file.size(), 4096u);
  std::ofstream(path_, std::ios::binary | std::ios::app) << std::string(4096, '\1');
  EXPECT_EQ(*file.size(), 8192u);
}

}  // namespace
}  // namespace mdb
