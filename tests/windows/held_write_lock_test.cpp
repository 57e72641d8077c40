// Another process in the middle of a transaction (holding the write lock) or of a read (holding
// a reader's lock) on a school file: our write is refused as busy, after waiting its while, with
// not a byte of the file changed; a read goes ahead beside another reader only. Once the other
// process lets go, the write goes through. The holder is our own child program, so the locks are
// those of a separate Windows process, not of another handle in this one.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "child_process.h"
#include "data/mdb_store.h"
#include "mdb/database.h"
#include "mdb/database_writer.h"
#include "mdb/write/write_lock.h"
#include "write_test_support.h"

namespace {

namespace fs = std::filesystem;
using mdb::ErrorKind;
using mdb::write::WriteLock;
using register_test::ChildProcess;

struct Holder {
  const char* how;  // write_child's hold argument
  bool readable;    // whether our read goes ahead while it holds
};

void PrintTo(const Holder& h, std::ostream* os) { *os << h.how; }

class HeldByAnotherProcess : public ::testing::TestWithParam<Holder> {
 protected:
  void SetUp() override {
    saved_ = WriteLock::busyTimeout();
    WriteLock::setBusyTimeout(std::chrono::milliseconds(300));
  }
  void TearDown() override { WriteLock::setBusyTimeout(saved_); }

 private:
  std::chrono::milliseconds saved_{};
};

// The rows of the sample's table; a file that cannot be read fails the test.
uint64_t rowsOf(const std::string& path) {
  auto db = mdb::Database::open(path);
  auto rows = db ? (*db)->table("Table") : mdb::Result<mdb::Table>(db.status());
  auto count = rows ? rows->countRows() : mdb::Result<uint64_t>(rows.status());
  EXPECT_TRUE(count) << count.status().message();
  return count ? *count : 0;
}

TEST_P(HeldByAnotherProcess, OurWriteIsRefusedAsBusyAndNoByteChanges) {
  const Holder& holder = GetParam();
  auto source = mdb::write::testing::fixture("V2000/delTestV2000.mdb");
  if (!source) GTEST_SKIP() << "Access-made sample files are absent (../shared/fixtures/access-made)";
  mdb::write::testing::TempCopy copy(*source, "م1AREF.mdb");
  const std::string path = copy.path();
  const auto before = mdb::write::testing::fileBytes(path);
  const uint64_t rowsBefore = rowsOf(path);

  ChildProcess other(ChildProcess::besideThisProgram(L"" WRITE_CHILD_NAME), {"hold", path, holder.how, "Table"});
  ASSERT_TRUE(other.started()) << other.why();
  ASSERT_EQ(other.readLine().value_or("(ended)"), "held");

  auto writer = mdb::write::DatabaseWriter::open(path);
  ASSERT_FALSE(writer) << "the write was not refused";
  EXPECT_EQ(writer.status().kind(), ErrorKind::Busy) << writer.status().message();
  EXPECT_NE(writer.status().message().find("another program is saving to it right now"), std::string::npos)
      << writer.status().message();
  EXPECT_NE(writer.status().message().find(path), std::string::npos) << writer.status().message();

  {
    auto store = data::MdbStore::open(path);
    EXPECT_EQ(static_cast<bool>(store), holder.readable) << (store ? "" : store.status().message());
    if (!holder.readable) {
      EXPECT_EQ(store.status().kind(), ErrorKind::Busy);
    }
  }  // our read lets go before the other ends
  EXPECT_EQ(mdb::write::testing::fileBytes(path), before);

  other.closeInput();
  ASSERT_EQ(other.wait(), 0u);
  EXPECT_EQ(mdb::write::testing::fileBytes(path), before) << "the holder's own transaction was rolled back";

  // The other process gone, the write goes through.
  auto free = mdb::write::DatabaseWriter::open(path);
  ASSERT_TRUE(free) << free.status().message();
  ASSERT_TRUE((*free)->insert("Table", {{"a", mdb::Value(std::string("after"))}}));
  ASSERT_TRUE((*free)->commit());
  free->reset();
  EXPECT_EQ(rowsOf(path), rowsBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldByAnotherProcess,
                         ::testing::Values(Holder{"writer", false}, Holder{"reader", true}),
                         [](const auto& info) {
                           return std::string(info.param.how) == "writer" ? std::string("AWriterMidTransaction")
                                                                          : std::string("AReaderMidRead");
                         });

}  // namespace
