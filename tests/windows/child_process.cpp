/*
 * Runs a child program with its standard input and output on two anonymous pipes and talks to it
 * by lines. The constructor makes the pipes, builds one quoted command line and starts the
 * process; a failure leaves process_ null and the reason in why_. Output passes from the pipe
 * through buffered_, which keeps bytes read past a line end for the next readLine(). Reads block
 * until the child writes or its output closes, so a child waiting for its input to end needs
 * closeInput() before readAll().
 */
#include "child_process.h"

#include "mdb/windows/wide_path.h"

namespace register_test {

namespace {

// One argument quoted as CommandLineToArgvW reads it back: backslashes are doubled only before a
// quote, and a quote is escaped.
std::wstring quoted(const std::wstring& argument) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character shows their meaning: one before a quote
    // becomes three (1 * 2 + 1), one before a letter stays one.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

std::string lastError(const char* what) { return std::string(what) + " failed (error " + std::to_string(::GetLastError()) + ")"; }

// Nulling the handle makes a second close do nothing, as when the destructor follows closeInput().
void closeHandle(HANDLE& h) {
  if (h != nullptr) ::CloseHandle(h);
  h = nullptr;
}

}  // namespace

std::wstring ChildProcess::besideThisProgram(const std::wstring& name) {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    // A path that does not fit returns the full buffer size, so only a smaller count is a whole
    // path.
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);
  }
  return self.substr(0, self.find_last_of(L"\\/") + 1) + name;
}

ChildProcess::ChildProcess(const std::wstring& program, const std::vector<std::string>& arguments) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childInput = nullptr, childOutput = nullptr;
  if (!::CreatePipe(&childInput, &input_, &inherited, 0) || !::CreatePipe(&output_, &childOutput, &inherited, 0)) {
    // Taken before the handles are closed, since a later call may replace the error code.
    why_ = lastError("CreatePipe");
    closeHandle(childInput);
    closeHandle(childOutput);
    return;
  }
  // Our ends stay ours: a child that inherited them would keep its own input open.
  ::SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);

  // The child receives this line as it stands, so the program's own path must come first as
  // argument zero.
  std::wstring commandLine = quoted(program);
  for (const std::string& a : arguments) commandLine += L" " + quoted(mdb::windows::widePath(a));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = childOutput;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);  // the child's complaints reach the test's log
  PROCESS_INFORMATION info{};
  // The command line goes in through data() because CreateProcessW may write to that buffer.
  if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &info)) {
    process_ = info.hProcess;
    ::CloseHandle(info.hThread);
  } else {
    why_ = lastError("CreateProcessW") + " for " + mdb::windows::utf8(program);
  }
  // The child's ends are the child's now: our output pipe ends when the child's copy closes.
  ::CloseHandle(childInput);
  ::CloseHandle(childOutput);
}

ChildProcess::~ChildProcess() {
  if (process_ != nullptr && !ended()) {
    ::TerminateProcess(process_, 255);
    ::WaitForSingleObject(process_, 5000);
  }
  closeHandle(input_);
  closeHandle(output_);
  closeHandle(process_);
}

std::optional<std::string> ChildProcess::readLine() {
  for (;;) {
    const size_t end = buffered_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    char chunk[512];
    DWORD got = 0;
    // A failed read counts as the end: ReadFile fails once the last write end is closed and the
    // pipe is drained.
    if (output_ == nullptr || !::ReadFile(output_, chunk, sizeof chunk, &got, nullptr) || got == 0) {
      if (buffered_.empty()) return std::nullopt;
      // A last line without a line end is still handed out; the next call returns nullopt.
      std::string rest = std::move(buffered_);
      buffered_.clear();
      return rest;
    }
    buffered_.append(chunk, got);
  }
}

// Line ends come back as plain newlines, and the last line gains one: "a\r\nb" gives "a\nb\n".
std::string ChildProcess::readAll() {
  std::string all;
  while (auto line = readLine()) all += *line + "\n";
  return all;
}

void ChildProcess::writeLine(const std::string& line) {
  const std::string text = line + "\n";
  DWORD written = 0;
  if (input_ != nullptr) ::WriteFile(input_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void ChildProcess::closeInput() { closeHandle(input_); }

bool ChildProcess::ended() const { return process_ == nullptr || ::WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }

// Also nullopt when the child never started. Nothing is read here, so a child blocked on a full
// output pipe runs into the limit; read its output first.
std::optional<DWORD> ChildProcess::wait(std::chrono::milliseconds limit) {
  if (process_ == nullptr) return std::nullopt;
  if (::WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
    ::TerminateProcess(process_, 255);
    ::WaitForSingleObject(process_, 5000);
    return std::nullopt;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process_, &code);
  return code;
}

}  // namespace register_test
