// The write bracket: buffered pages, commit order, rollback, and the refusal of a second writer.
// The refusals of a file another process holds are in process_lock_test.cpp.
#include <gtest/gtest.h>

#include "mdb/database_writer.h"
#include "mdb/internal/database_header.h"
#include "mdb/internal/page_channel.h"
#include "mdb/write/page_transaction.h"
#include "mdb/write/transaction_view.h"
#include "mdb/write/write_lock.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

using testing::fileBytes;
using testing::fixture;
using testing::TempCopy;

// Records the page of every write, and fails once a given number of writes has happened.
class RecordingBackend : public FileBackend {
 public:
  RecordingBackend(std::vector<uint8_t> bytes, uint32_t pageSize, int failAfter = -1)
      : inner_(std::move(bytes)), pageSize_(pageSize), failAfter_(failAfter) {}
  const std::string& name() const override { return inner_.name(); }
  bool writable() const override { return true; }
  Result<uint64_t> size() override { return inner_.size(); }
  Status read(uint64_t o, std::span<uint8_t> out) override { return inner_.read(o, out); }
  Status write(uint64_t o, std::span<const uint8_t> b) override {
    if (failAfter_ >= 0 && static_cast<int>(written.size()) >= failAfter_)
      return Status::error(ErrorCode::Io, "disk full (on purpose)");
    written.push_back(static_cast<uint32_t>(o / pageSize_));
    return inner_.write(o, b);
  }
  Status resize(uint64_t n) override { return inner_.resize(n); }
  Status flush() override { return Status::ok(); }
  const std::vector<uint8_t>& bytes() const { return inner_.bytes(); }
  std::vector<uint32_t> written;

 private:
  MemoryFileBackend inner_;
  uint32_t pageSize_;
  int failAfter_;
};

// A file whose size cannot be read, or that holds no whole page, would make the first allocated
// page number 0 (the header page): allocate refuses, and nothing is written.
class MaybeUnsizedBackend : public FileBackend {
 public:
  MaybeUnsizedBackend(std::vector<uint8_t> bytes, bool sizeFails) : inner_(std::move(bytes)), sizeFails_(sizeFails) {}
  const std::string& name() const override { return inner_.name(); }
  bool writable() const override { return true; }
  Result<uint64_t> size() override {
    if (sizeFails_) return Status::error(ErrorCode::Io, "size unreadable (on purpose)");
    return inner_.size();
  }
  Status read(uint64_t o, std::span<uint8_t> out) override { return inner_.read(o, out); }
  Status write(uint64_t o, std::span<const uint8_t> b) override { return inner_.write(o, b); }
  Status resize(uint64_t n) override { return inner_.resize(n); }
  Status flush() override { return Status::ok(); }
  const std::vector<uint8_t>& bytes() const { return inner_.bytes(); }

 private:
  MemoryFileBackend inner_;
  bool sizeFails_;
};

TEST(PageTransaction, AFileOfUnknownOrNoPagesGetsNoPage) {
  const JetFormat& L = JetFormat::forJet4(true);
  struct Case {
    const char* name;
    size_t bytes;
    bool sizeFails;
  };
  const Case cases[] = {
      {"size unreadable", 4 * L.pageSize, true},
      {"empty file", 0, false},
      {"less than a page", L.pageSize - 1, false},
  };
  for (const Case& c : cases) {
    MaybeUnsizedBackend file(std::vector<uint8_t>(c.bytes, 7), c.sizeFails);
    PageTransaction tx(file, L);
    auto page = tx.allocate(PageRole::Data);
    EXPECT_FALSE(page.isOk()) << c.name << ": got page " << (page.isOk() ? *page : 0);
    EXPECT_TRUE(tx.commit().isOk()) << c.name << ": nothing to write";
    EXPECT_EQ(file.bytes(), std::vector<uint8_t>(c.bytes, 7)) << c.name;
  }
  // A file with pages still allocates past its end.
  MaybeUnsizedBackend file(std::vector<uint8_t>(2 * L.pageSize, 0), false);
  PageTransaction tx(file, L);
  auto page = tx.allocate(PageRole::Data);
  ASSERT_TRUE(page.isOk());
  EXPECT_EQ(*page, 2u);
}

TEST(PageTransaction, ReadsSeeBufferedPagesAndTheFileOnlyChangesAtCommit) {
  const JetFormat& L = JetFormat::forJet4(true);
  MemoryFileBackend file(std::vector<uint8_t>(4 * L.pageSize, 0));
  PageTransaction tx(file, L);
  auto page = tx.modify(2, PageRole::Data);
  ASSERT_TRUE(page.isOk());
  (**page)[100] = 0xAB;
  EXPECT_EQ((**tx.read(2))[100], 0xAB);
  EXPECT_EQ(file.bytes()[2 * L.pageSize + 100], 0);
  auto fresh = tx.allocate(PageRole::Data);
  ASSERT_TRUE(fresh.isOk());
  EXPECT_EQ(*fresh, 4u);
  EXPECT_EQ(file.bytes().size(), 4u * L.pageSize);
  ASSERT_TRUE(tx.commit().isOk());
  EXPECT_EQ(file.bytes()[2 * L.pageSize + 100], 0xAB);
  EXPECT_EQ(file.bytes().size(), 5u * L.pageSize);
}

// Counts the reads that reach the file.
class CountingBackend : public FileBackend {
 public:
  explicit CountingBackend(std::vector<uint8_t> bytes) : inner_(std::move(bytes)) {}
  const std::string& name() const override { return inner_.name(); }
  bool writable() const override { return true; }
  Result<uint64_t> size() override { return inner_.size(); }
  Status read(uint64_t o, std::span<uint8_t> out) override {
    ++reads;
    return inner_.read(o, out);
  }
  Status write(uint64_t o, std::span<const uint8_t> b) override { return inner_.write(o, b); }
  Status resize(uint64_t n) override { return inner_.resize(n); }
  Status flush() override { return Status::ok(); }
  int reads = 0;

 private:
  MemoryFileBackend inner_;
};

// Runs of pages read through the transaction (as the reader's scans ask for them) hold exactly
// what reading each page alone gives: changed and allocated pages from the transaction, the rest
// from the file, each run of unchanged pages in one read.
TEST(PageTransaction, RunsOfPagesReadAsEachPageAlone) {
  const JetFormat& L = JetFormat::forJet4(true);
  std::vector<uint8_t> bytes(10 * L.pageSize);
  for (size_t p = 0; p < 10; ++p) std::fill_n(bytes.begin() + p * L.pageSize, L.pageSize, static_cast<uint8_t>(p));
  CountingBackend file(std::move(bytes));
  PageTransaction tx(file, L);
  (**tx.modify(3, PageRole::Data))[9] = 0xC3;
  (**tx.modify(7, PageRole::Index))[0] = 0xC7;
  ASSERT_EQ(*tx.allocate(PageRole::Data), 10u);
  ASSERT_EQ(*tx.allocate(PageRole::Data), 11u);
  (**tx.modify(11, PageRole::Data))[1] = 0xCB;
  TransactionView view(tx);

  struct Case {
    uint32_t first, count;
    int fileReads;  // reads that reach the file for the run
  };
  const Case cases[] = {{1, 2, 1}, {1, 9, 3}, {4, 3, 1}, {3, 1, 0}, {6, 6, 2}, {10, 2, 0}, {8, 4, 1}, {1, 11, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "+" + std::to_string(c.count));
    std::vector<uint8_t> expected;
    for (uint32_t p = c.first; p < c.first + c.count; ++p) {
      auto page = tx.read(p);
      ASSERT_TRUE(page.isOk());
      expected.insert(expected.end(), (*page)->begin(), (*page)->end());
    }
    std::vector<uint8_t> run(size_t{c.count} * L.pageSize);
    file.reads = 0;
    ASSERT_TRUE(tx.readPages(c.first, c.count, run).isOk());
    EXPECT_EQ(file.reads, c.fileReads);
    EXPECT_EQ(run, expected);
    // The view reads runs the same way (its single pages come from the transaction's cache).
    std::vector<uint8_t> viewed(run.size());
    file.reads = 0;
    ASSERT_TRUE(view.read(uint64_t{c.first} * L.pageSize, viewed).isOk());
    EXPECT_EQ(viewed, expected);
    if (c.count > 1) {
      EXPECT_EQ(file.reads, c.fileReads);
    }
  }
  std::vector<uint8_t> past(2 * L.pageSize);
  EXPECT_EQ(tx.readPages(11, 2, past).code(), ErrorCode::Corrupt);
  EXPECT_FALSE(view.read(uint64_t{11} * L.pageSize, past).isOk());
  std::vector<uint8_t> tooSmall(L.pageSize);
  EXPECT_EQ(tx.readPages(1, 2, tooSmall).code(), ErrorCode::InvalidArgument);

  // After a commit the changed and allocated pages are the file's: a run over them is one read
  // of the file and holds what was committed; after a rollback, the file's bytes again.
  ASSERT_TRUE(tx.commit().isOk());
  std::vector<uint8_t> committed(4 * L.pageSize);
  file.reads = 0;
  ASSERT_TRUE(tx.readPages(8, 4, committed).isOk());
  EXPECT_EQ(file.reads, 1);
  EXPECT_EQ(committed[0], 8);
  EXPECT_EQ(committed[2 * L.pageSize], 0);  // page 10, allocated zero-filled
  EXPECT_EQ(committed[3 * L.pageSize + 1], 0xCB);
  ASSERT_TRUE(tx.readPages(7, 1, std::span(committed).first(L.pageSize)).isOk());
  EXPECT_EQ(committed[0], 0xC7);
  (**tx.modify(9, PageRole::Data))[5] = 0xEE;
  tx.rollback();
  ASSERT_TRUE(tx.readPages(8, 4, committed).isOk());
  EXPECT_EQ(committed[L.pageSize + 5], 9);
}

TEST(PageTransaction, RollbackDropsEveryChangeAndPageZeroIsNeverHandedOut) {
  const JetFormat& L = JetFormat::forJet4(false);
  MemoryFileBackend file(std::vector<uint8_t>(3 * L.pageSize, 0));
  PageTransaction tx(file, L);
  EXPECT_EQ(tx.modify(0, PageRole::Data).status().code(), ErrorCode::Refused);
  (**tx.modify(1, PageRole::Data))[7] = 1;
  ASSERT_TRUE(tx.allocate(PageRole::Data).isOk());
  tx.rollback();
  EXPECT_EQ((**tx.read(1))[7], 0);
  EXPECT_EQ(tx.pageCount(), 3u);
  ASSERT_TRUE(tx.commit().isOk());
  EXPECT_EQ(file.bytes(), std::vector<uint8_t>(3 * L.pageSize, 0));
}

// The reader's channel over the transaction is made once and kept: it sees pages the
// transaction changes and allocates after it was made, and after a rollback (which can take the
// file back below pages it had seen) a page past the end is refused as past the end again.
TEST(PageTransaction, KeptChannelFollowsGrowthAndRollback) {
  auto source = fixture("V2000/delTestV2000.mdb");
  if (!source) GTEST_SKIP() << "Access-made sample files are absent (../shared/fixtures/access-made)";
  MemoryFileBackend file(fileBytes(*source));
  auto header = internal::DatabaseHeader::readForWriting(file);
  ASSERT_TRUE(header.isOk()) << header.status().message();
  const JetFormat& L = header->format();
  PageTransaction tx(file, L);
  const uint32_t pages = tx.pageCount();
  auto channel = tx.channel();
  ASSERT_TRUE(channel.isOk()) << channel.status().message();
  const internal::PageChannel* ch = *channel;
  std::vector<uint8_t> bytes;

  (**tx.modify(1, PageRole::Data))[9] = 0x5A;
  auto fresh = tx.allocate(PageRole::Data);
  ASSERT_TRUE(fresh.isOk());
  (**tx.modify(*fresh, PageRole::Data))[3] = 0xA5;
  ASSERT_EQ(*tx.channel(), ch);
  ASSERT_TRUE(ch->readPage(1, bytes).isOk());
  EXPECT_EQ(bytes[9], 0x5A);
  ASSERT_TRUE(ch->readPage(*fresh, bytes).isOk());
  EXPECT_EQ(bytes[3], 0xA5);

  tx.rollback();
  EXPECT_EQ(tx.pageCount(), pages);
  auto after = tx.channel();
  ASSERT_TRUE(after.isOk());
  EXPECT_EQ((*after)->pageCount(), pages);
  EXPECT_EQ((*after)->readPage(*fresh, bytes).code(), ErrorCode::Corrupt);
  ASSERT_TRUE((*after)->readPage(1, bytes).isOk());
  EXPECT_EQ(bytes, std::vector<uint8_t>(file.bytes().begin() + L.pageSize, file.bytes().begin() + 2 * L.pageSize));
}

TEST(PageTransaction, CommitWritesRowsBeforeMapsBeforeTableDefinitions) {
  const JetFormat& L = JetFormat::forJet4(true);
  RecordingBackend file(std::vector<uint8_t>(10 * L.pageSize, 0), L.pageSize);
  PageTransaction tx(file, L);
  ASSERT_TRUE(tx.modify(3, PageRole::TableDefinition).isOk());
  ASSERT_TRUE(tx.modify(1, PageRole::UsageMap).isOk());
  ASSERT_TRUE(tx.modify(6, PageRole::Index).isOk());
  ASSERT_TRUE(tx.modify(9, PageRole::Data).isOk());
  ASSERT_TRUE(tx.modify(8, PageRole::LongValue).isOk());
  ASSERT_TRUE(tx.commit().isOk());
  EXPECT_EQ(file.written, (std::vector<uint32_t>{8, 9, 6, 1, 3}));
}

TEST(PageTransaction, FailedCommitLeavesOnlyAPrefixAndTheTransactionCanStartOver) {
  const JetFormat& L = JetFormat::forJet4(true);
  RecordingBackend file(std::vector<uint8_t>(6 * L.pageSize, 0), L.pageSize, /*failAfter=*/1);
  PageTransaction tx(file, L);
  (**tx.modify(2, PageRole::TableDefinition))[50] = 2;
  (**tx.modify(5, PageRole::Data))[50] = 5;
  Status st = tx.commit();
  EXPECT_EQ(st.code(), ErrorCode::Io);
  EXPECT_EQ(file.written, std::vector<uint32_t>{5});  // the row page, never the definition
  EXPECT_EQ(file.bytes()[2 * L.pageSize + 50], 0);
  EXPECT_FALSE(tx.modify(3, PageRole::Data).isOk());  // spent until rolled back
  tx.rollback();
  EXPECT_TRUE(tx.modify(3, PageRole::Data).isOk());
}

TEST(WriteLock, SecondWriterOnTheSameFileIsRefusedUntilTheFirstCloses) {
  auto source = fixture("V2000/delTestV2000.mdb");
  if (!source) GTEST_SKIP() << "Access-made sample files are absent";
  TempCopy copy(*source);
  auto first = DatabaseWriter::open(copy.path());
  ASSERT_TRUE(first.isOk()) << first.status().message();
  auto second = DatabaseWriter::open(copy.path());
  ASSERT_FALSE(second.isOk());
  EXPECT_EQ(second.status().code(), ErrorCode::Refused);
  first->reset();
  EXPECT_TRUE(DatabaseWriter::open(copy.path()).isOk());
}

}  // namespace
}  // namespace mdb::write
