// Paths and error texts between the engine (UTF-8 in std::string) and the Windows API (UTF-16).
// The API's narrow functions would read a path in the ANSI code page, which cannot spell an
// Arabic folder name, so the engine calls only the wide ones.
#pragma once

#include <windows.h>

#include <string>

#include "mdb/status.h"

namespace mdb::windows {

std::wstring widePath(const std::string& utf8);
std::string utf8(const std::wstring& wide);
// The system's own sentence for an error code, in UTF-8, without its trailing line break.
std::string errorText(DWORD error);
// What a failure means to the operator: no room, no right to write, no file, another program.
ErrorKind kindOf(DWORD error);
// The failure GetLastError() holds, for the file `path`, while doing `what`.
Status lastError(const std::string& path, const char* what);

}  // namespace mdb::windows
