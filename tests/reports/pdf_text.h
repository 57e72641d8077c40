// What a reader of a PDF finds in it, through poppler's pdftotext and pdfinfo: the text of a page
// with Arabic presentation forms folded to plain letters and direction marks removed, so a test
// can look for a name as the program holds it.
#pragma once

#include <string>

namespace reports_test {

// Empty when the poppler tools were not found when the tests were built.
const char* pdftotextProgram();

// The text of page `page` (1-based), or of every page when 0.
std::string pdfText(const std::string& path, int page = 0);

// The page count pdfinfo reports, -1 when it cannot read the file.
int pdfPages(const std::string& path);

// Runs a shell command, returning its standard output.
std::string commandOutput(const std::string& command);

}  // namespace reports_test
