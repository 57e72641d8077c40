// A commit in a real read-only folder holding a writable file: the journal cannot be created, so
// nothing is written. The folder is made read-only with chmod, or chattr for root, whom chmod does
// not stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "mdb/database_writer.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

using testing::smallDatabase;

TEST(Journal, ACommitInARealReadOnlyFolderWritesNothing) {
  testing::TempCopy folder;
  const std::string path = folder.dir() + "/school.mdb";
  {
    std::vector<uint8_t> bytes = smallDatabase();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  const bool root = ::geteuid() == 0;
  const std::string lock = root ? "chattr +i '" + folder.dir() + "' 2>/dev/null" : "chmod 0555 '" + folder.dir() + "'";
  const std::string unlock = root ? "chattr -i '" + folder.dir() + "'" : "chmod 0755 '" + folder.dir() + "'";
  if (std::system(lock.c_str()) != 0) GTEST_SKIP() << "cannot make a read-only folder here";
  const auto before = testing::fileBytes(path);
  Status st;
  {
    auto w = DatabaseWriter::open(path);
    st = w ? (*w)->insert("Notes", {{"Name", Value(std::string("x"))}}).status() : w.status();
    if (st.isOk()) st = (*w)->commit();
  }
  const auto after = testing::fileBytes(path);
  (void)std::system(unlock.c_str());
  ASSERT_FALSE(st.isOk());
  EXPECT_NE(st.message().find(path + "-journal"), std::string::npos) << st.message();
  EXPECT_EQ(st.kind(), ErrorKind::ReadOnly) << "the operator is told the folder cannot be written";
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace mdb::write
