/*
 * Flushes a C runtime descriptor through the Windows handle behind it, and words a failure as one
 * line of text.
 */
#include <io.h>
#include <windows.h>

#include <QString>

#include "reports/disk_flush.h"

namespace reports {

namespace {

// The system's sentence for an error code, on one line.
std::string systemReason(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // System messages usually end in a line break, which simplified() strips; a code without a
  // message is shown by number.
  const QString reason = length != 0 ? QString::fromWCharArray(text, static_cast<qsizetype>(length)).simplified()
                                     : QStringLiteral("error %1").arg(code);
  // FormatMessageW allocated this buffer itself, so it is released with LocalFree once copied.
  if (text != nullptr) LocalFree(text);
  return reason.toStdString();
}

}  // namespace

std::optional<std::string> flushToDisk(int descriptor) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (handle == INVALID_HANDLE_VALUE) return systemReason(ERROR_INVALID_HANDLE);
  if (!FlushFileBuffers(handle)) return systemReason(GetLastError());
  return std::nullopt;
}

}  // namespace reports
