// What the operator reads when something fails: one Arabic sentence per kind of failure that
// names the file, and the kinds the engine gives the failures a school file really meets.
#include "data/error_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "data/mdb_store.h"
#include "mdb/database_creator.h"
#include "mdb/database_writer.h"
#include "mdb/file_system.h"
#include "mdb/table_creator.h"
#include "program_log_folder.h"
#include "temporary_folder.h"

namespace data {
namespace {

using mdb::ErrorCode;
using mdb::ErrorKind;
using mdb::Status;

// Only put into messages and statuses in these tests. It has Latin letters of its own, so a check
// for stray English must first cut it out of the sentence.
const std::string kFile = "/home/u/.wine/drive_c/ziro95/m1AREF.mdb";

// The text with the file's path taken out: what must be Arabic.
std::string withoutPath(std::string text, const std::string& path) {
  // Each round searches again from the start, so every occurrence goes. An empty path has to be
  // stopped first: find("") matches at 0 and erasing nothing leaves it there, so the loop would
  // not end.
  for (size_t at; !path.empty() && (at = text.find(path)) != std::string::npos;) text.erase(at, path.size());
  return text;
}

bool hasLatinLetter(const std::string& text) {
  // Plain byte ranges are enough for UTF-8 text: each byte of an Arabic letter is 0x80 or above,
  // so it can't fall in A-Z or a-z whether char is signed or not.
  for (char c : text)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return false;
}

// Each kind: the words that tell the operator what happened and what to do.
struct KindCase {
  ErrorKind kind;
  const char* says;    // what happened
  const char* advice;  // what to do
};
// Fragments, looked for anywhere in the sentence. TableMissing and FieldMissing share their
// advice, as do RefusedUnsafe and Unsupported, so there the first fragment tells the two apart.
// Explained has no row because its message is shown unchanged.
const KindCase kKinds[] = {
    {ErrorKind::FileMissing, "غير موجود", "تأكد أن الملف في مكانه"},
    {ErrorKind::InUse, "مفتوح في برنامج آخر", "أغلق البرنامج الآخر ثم أعد المحاولة"},
    {ErrorKind::Busy, "برنامج آخر يحفظ في", "انتظر لحظة ثم أعد المحاولة"},
    {ErrorKind::ReadOnly, "للقراءة فقط", "اسمح بالكتابة فيه"},
    {ErrorKind::Damaged, "تالف", "استرجع نسخة احتياطية"},
    {ErrorKind::TableMissing, "ليس فيه جدول", "ملف المدرسة الصحيح"},
    {ErrorKind::FieldMissing, "ينقصه حقل", "ملف المدرسة الصحيح"},
    {ErrorKind::DiskFull, "لا توجد مساحة كافية", "أفرغ بعض المساحة"},
    {ErrorKind::RefusedUnsafe, "دون خطر عليه", "اعرضه على المختص"},
    {ErrorKind::Unsupported, "بصيغة لا يتعامل معها البرنامج", "اعرضه على المختص"},
    {ErrorKind::Other, "تعذر إكمال العملية", "أعد المحاولة"},
};

TEST(ErrorText, EachKindIsOneArabicSentenceThatNamesTheFile) {
  std::set<std::string> sentences;
  for (const KindCase& c : kKinds) {
    // The code is Io in every round, so only the kind can make the sentences differ. The English
    // tail with its table and column names is what must not reach the operator.
    const Status failure = Status::error(ErrorCode::Io, c.kind, kFile + ": table em_takhir: no column numberh");
    const std::string sentence = errorSentence(failure, kFile);
    SCOPED_TRACE(sentence);
    EXPECT_NE(sentence.find(c.says), std::string::npos);
    EXPECT_NE(sentence.find(c.advice), std::string::npos);
    // U+2066 and U+2069 isolate the path as left-to-right text. Without them a right-to-left
    // sentence could display its slashes and parts out of order.
    EXPECT_NE(sentence.find("\u2066" + kFile + "\u2069"), std::string::npos) << "the path, kept whole";
    EXPECT_FALSE(hasLatinLetter(withoutPath(sentence, kFile))) << "the engine's English stays out";
    sentences.insert(sentence);
  }
  // Two kinds with the same sentence would collapse into one entry of the set, giving fewer than
  // the 11 rows of the table.
  EXPECT_EQ(sentences.size(), std::size(kKinds)) << "every kind reads differently";
}

TEST(ErrorText, TheFileIsTheFailuresOwnElseTheCallersElseNone) {
  const std::string other = "/x/ziro95/REP3.mdb";
  // Both paths are on offer here: the one attached by withFile must appear and the caller's must
  // not.
  const Status own = Status::error(ErrorCode::NotFound, ErrorKind::FileMissing, "gone").withFile(kFile);
  EXPECT_NE(errorSentence(own, other).find(kFile), std::string::npos);
  EXPECT_EQ(errorSentence(own, other).find(other), std::string::npos);

  const Status anonymous = Status::error(ErrorCode::NotFound, ErrorKind::FileMissing, "gone");
  EXPECT_NE(errorSentence(anonymous, other).find(other), std::string::npos);
  // With no file on either side the sentence still has to read well. It holds no path, so the
  // Latin check runs on it directly.
  const std::string bare = errorSentence(anonymous, "");
  EXPECT_FALSE(hasLatinLetter(bare)) << bare;
  EXPECT_NE(bare.find("الملف غير موجود"), std::string::npos) << bare;
}

// The program's own refusals are already sentences; an engine error rewrapped without its kind
// still reads by its code.
TEST(ErrorText, ExplainedFailuresAreShownAsTheyAreAndCodesImplyAKind) {
  const std::string rule = "مدة التأخير يجب أن تكون أقل من 24 ساعة؛ لم يُكتب شيء.";
  EXPECT_EQ(errorSentence(Status::error(ErrorCode::InvalidArgument, ErrorKind::Explained, rule), kFile), rule);

  struct Case {
    ErrorCode code;
    ErrorKind kind;
  };
  for (const Case& c :
       {Case{ErrorCode::Corrupt, ErrorKind::Damaged}, Case{ErrorCode::Unsupported, ErrorKind::Unsupported},
        Case{ErrorCode::Refused, ErrorKind::RefusedUnsafe}, Case{ErrorCode::Io, ErrorKind::Other},
        Case{ErrorCode::NotFound, ErrorKind::Other}}) {
    // No kind is given, so it comes from the code alone. NotFound gives Other, not FileMissing: a
    // missing table or field can carry that code too.
    const Status plain = Status::error(c.code, "detail");
    EXPECT_EQ(plain.kind(), c.kind) << static_cast<int>(c.code);
    EXPECT_EQ(plain.rephrased("more detail").withFile(kFile).kind(), c.kind) << "kept through a rewrap";
  }
  // Refused alone would imply RefusedUnsafe, so getting Busy back shows that rephrasing carries
  // the kind over and does not derive it again from the code.
  EXPECT_EQ(Status::error(ErrorCode::Refused, ErrorKind::Busy, "x").rephrased("y").kind(), ErrorKind::Busy);
  EXPECT_EQ(Status::ok().withKind(ErrorKind::Busy).kind(), ErrorKind::Other) << "success has no kind";
}

TEST(ErrorText, TheEnginesOwnWordsGoToTheLog) {
  register_test::TemporaryFolder state("error-text-state");
  std::string shown;
  {
    // The variable must name the test's folder before reportedError runs. `state` is declared
    // outside this block because the log is read from its folder afterwards, and `shown` because
    // it is checked there.
    register_test::ProgramLogFolder log(mdb::utf8FromPath(state.path()));
    shown = reportedError(Status::error(ErrorCode::Refused, ErrorKind::InUse, kFile + ": another program has it open"),
                          kFile);
  }
  std::ifstream log(state.path() / "register" / "register.log");
  std::stringstream logged;
  logged << log.rdbuf();
  EXPECT_NE(logged.str().find(kFile + ": another program has it open"), std::string::npos) << logged.str();
  EXPECT_EQ(shown.find("another program"), std::string::npos) << shown;
}

// The failures a school file meets on disk, each with the kind the operator's sentence needs.
class FailuresOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    school = folder + "/m1AREF.mdb";
    ASSERT_TRUE(mdb::write::createDatabase(school, mdb::write::NewDatabase{}).isOk());
    auto w = mdb::write::DatabaseWriter::open(school);
    ASSERT_TRUE(w.isOk()) << w.status().message();
    // The one column is "number", so the "numberh" that the cases below ask for is a missing field
    // in a table that does exist. No row is added.
    mdb::write::TableSpec table{"em_takhir", {}};
    mdb::write::ColumnSpec number;
    number.name = "number";
    number.type = mdb::ColumnType::Text;
    number.size = 10;
    table.columns.push_back(number);
    ASSERT_TRUE(mdb::write::createTable(**w, table).isOk());
    ASSERT_TRUE((*w)->commit().isOk());
  }
  register_test::TemporaryFolder temporary{"error-kinds"};
  // Members are initialised in the order they are declared, so `temporary` has to stand above this
  // line, which reads its path.
  std::string folder = mdb::utf8FromPath(temporary.path());
  std::string school;
};

TEST_F(FailuresOnDisk, EachFailureHasItsKindAndNamesTheFile) {
  auto store = MdbStore::open(school);
  ASSERT_TRUE(store.isOk()) << store.status().message();
  const std::string junk = folder + "/junk.mdb";
  // The unnamed stream is destroyed at the end of this statement, which writes out and closes the
  // file before a case opens it.
  std::ofstream(mdb::pathFromUtf8(junk)) << std::string(8192, 'x');

  struct Case {
    const char* what;
    Status failure;
    ErrorKind kind;
    std::string file;
  };
  // The three helpers reduce a result to its status. A call that unexpectedly succeeds becomes
  // ok() and is caught by ASSERT_FALSE under the name of its case.
  auto opening = [](const std::string& path) {
    auto opened = MdbStore::open(path);
    return opened ? Status::ok() : opened.status();
  };
  auto selecting = [&](Query q) {
    auto rows = (*store)->select(q);
    return rows ? Status::ok() : rows.status();
  };
  auto appending = [&](const std::string& field) {
    auto row = (*store)->append("em_takhir", {{field, mdb::Value{std::string("1")}}});
    return row ? Status::ok() : row.status();
  };
  // All the calls run here, in this order, while the array is filled; the loop only examines the
  // saved statuses. The table has no rows, so "numberh" in a condition must be refused by its
  // name, not while comparing values.
  const Case cases[] = {
      {"missing file", opening(folder + "/m9AREF.mdb"), ErrorKind::FileMissing, folder + "/m9AREF.mdb"},
      {"not a database", opening(junk), ErrorKind::Damaged, junk},
      {"missing table", selecting({"em_gheyab", {}, {}}), ErrorKind::TableMissing, school},
      {"missing column read", selecting({"em_takhir", {{"numberh", mdb::Value{std::string("1")}}}, {}}),
       ErrorKind::FieldMissing, school},
      {"missing column written", appending("numberh"), ErrorKind::FieldMissing, school},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.failure.isOk());
    EXPECT_EQ(c.failure.kind(), c.kind) << c.failure.message();
    EXPECT_EQ(c.failure.file(), c.file);
    // The caller's path is empty, so the path in the sentence can only come from the failure
    // itself.
    EXPECT_NE(errorSentence(c.failure, "").find(c.file), std::string::npos);
  }
}

}  // namespace
}  // namespace data
