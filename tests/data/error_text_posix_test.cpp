// A failure only a POSIX disk can show: a FIFO where the school file should be, which would hang
// a reader that took it for a file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "data/error_text.h"
#include "data/mdb_store.h"
#include "mdb/file_system.h"
#include "temporary_folder.h"

namespace data {
namespace {

TEST(FailuresOnPosixDisk, AFifoInTheFilesPlaceIsRefusedAsUnsafe) {
  register_test::TemporaryFolder folder("error-kinds");
  const std::string fifo = mdb::utf8FromPath(folder.path() / "fifo.mdb");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  auto opened = MdbStore::open(fifo);
  ASSERT_FALSE(opened.isOk());
  EXPECT_EQ(opened.status().kind(), mdb::ErrorKind::RefusedUnsafe) << opened.status().message();
  EXPECT_EQ(opened.status().file(), fifo);
  EXPECT_NE(errorSentence(opened.status(), "").find(fifo), std::string::npos);
}

}  // namespace
}  // namespace data
