// CSV cells as a spreadsheet will take them: a stored text that would run as a formula reaches the
// sheet as text, numbers stay numbers, and quoting still holds around the guard.
#include <gtest/gtest.h>

#include <string>

#include "reports/report_csv.h"

namespace reports {
namespace {

TEST(ReportCsv, TextThatWouldRunAsAFormulaGetsALeadingApostrophe) {
  struct Case {
    std::string stored;
    std::string written;
  };
  const Case cases[] = {
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"+1+2", "'+1+2"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tindented", "'\tindented"},
      {"\r=1", "\"'\r=1\""},
      {"=1,2", "\"'=1,2\""},
      {"-cmd|' /C calc'!A0", "'-cmd|' /C calc'!A0"},
      // Numbers and ordinary text are written as stored.
      {"-5", "-5"},
      {"+7", "+7"},
      {"-1.25", "-1.25"},
      {"1:05", "1:05"},
      {"1128", "1128"},
      {"زحام", "زحام"},
      {"a=b", "a=b"},
      {"", ""},
      {"-", "'-"},
      {"-.", "'-."},
  };
  for (const Case& c : cases) {
    const std::string text = csvText({CsvTable{{c.stored, "x"}}});
    EXPECT_EQ(text, std::string(kUtf8ByteOrderMark) + c.written + ",x\r\n") << c.stored;
  }
}

}  // namespace
}  // namespace reports
