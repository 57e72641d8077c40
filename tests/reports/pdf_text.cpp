/*
 * Runs the poppler tools through a shell and turns their output into values a test can compare.
 * Both readers depend on commandOutput, which ignores the exit status, so a tool that prints
 * nothing shows up as empty text or as -1 pages.
 */
#include "pdf_text.h"

#include <cstdio>
#include <regex>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace reports_test {

const char* pdftotextProgram() { return PDFTOTEXT_PROGRAM; }

std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string pdfText(const std::string& path, int page) {
  std::string command = std::string(PDFTOTEXT_PROGRAM) + " -enc UTF-8";
  // The same number as first and last page selects one page: 3 gives -f 3 -l 3.
  if (page > 0) command += " -f " + std::to_string(page) + " -l " + std::to_string(page);
  command += " '" + path + "' - 2>/dev/null";
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(commandOutput(command));
  UErrorCode status = U_ZERO_ERROR;
  // NFKC splits ligatures too: U+FEFB becomes lam followed by alef.
  icu::UnicodeString folded = icu::Normalizer2::getNFKCInstance(status)->normalize(text, status);
  icu::UnicodeString plain;
  for (int32_t i = 0; i < folded.length(); ++i) {
    char16_t c = folded.charAt(i);
    // These marks each take one UTF-16 unit, so testing unit by unit cannot split a character.
    const bool mark = c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    if (!mark) plain.append(c);
  }
  std::string out;
  plain.toUTF8String(out);
  return out;
}

int pdfPages(const std::string& path) {
  std::string info = commandOutput(std::string(PDFINFO_PROGRAM) + " '" + path + "' 2>/dev/null");
  std::smatch m;
  if (!std::regex_search(info, m, std::regex("Pages:\\s+([0-9]+)"))) return -1;
  return std::stoi(m[1]);
}

}  // namespace reports_test
