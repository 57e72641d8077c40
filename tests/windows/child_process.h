// One of our own programs run as a separate Windows process, the way a second copy of the
// register or a killed writer is another process: started with CreateProcessW (every argument
// handed over as UTF-16, so an Arabic path reaches the child as written), its standard input and
// output on pipes to this test.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace register_test {

class ChildProcess {
 public:
  // Starts `program` (a path beside this test's own program: see besideThisProgram) with UTF-8
  // arguments. started() says whether it runs; why() tells when it does not.
  ChildProcess(const std::wstring& program, const std::vector<std::string>& arguments);
  ~ChildProcess();  // a child still running is ended
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return process_ != nullptr; }
  const std::string& why() const { return why_; }

  // One line of the child's output without its line end; nullopt when the output ended first.
  std::optional<std::string> readLine();
  // Everything the child writes until its output ends.
  std::string readAll();
  void writeLine(const std::string& line);
  // Ends the child's input: a child waiting for it goes on.
  void closeInput();
  // Whether the child has ended, without waiting.
  bool ended() const;
  // The exit code, or nullopt when the child is still running after `limit` (it is then ended).
  std::optional<DWORD> wait(std::chrono::milliseconds limit = std::chrono::seconds(40));

  // The program `name` in the folder of the running program. A path from the build (a Linux path)
  // names a Windows file only by way of Wine's drive letters; the test programs and their child
  // are built into one folder, which is found the Windows way.
  static std::wstring besideThisProgram(const std::wstring& name);

 private:
  HANDLE process_ = nullptr;
  HANDLE input_ = nullptr;   // our end of the child's standard input
  HANDLE output_ = nullptr;  // our end of the child's standard output
  std::string buffered_;
  std::string why_;
};

}  // namespace register_test
