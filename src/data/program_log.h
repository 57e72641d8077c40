// The program's own log: one timestamped line per event worth finding later (an interrupted write
// that was rolled back). `$XDG_STATE_HOME/register/register.log`, else
// `~/.local/state/register/register.log`; on Windows `%LOCALAPPDATA%\register\register.log`. The
// folder is made when missing. Logging never fails the caller: a log that cannot be written is
// skipped.
#pragma once

#include <string>

namespace data {

// Where the log lives for this environment, UTF-8 ("" when no variable names a folder for it).
std::string programLogPath();

// Appends "YYYY-MM-DDTHH:MM:SSZ <line>" to the log.
void logProgramEvent(const std::string& line);

}  // namespace data
