// What the operator reads when something fails. The engine's messages are for whoever looks into
// a fault (English, with pages and offsets); the school secretary at the keyboard reads one
// Arabic sentence that names the file and says what she can do. Every window shows a failure
// through reportedError, so each kind of failure reads the same everywhere, and the engine's own
// words go to the program's log where they can be found later.
#pragma once

#include <string>

#include "mdb/status.h"

namespace data {

// The sentence for a failure: by its kind, naming status.file() or else `file` (left-to-right
// isolated, so a Latin path sits whole inside the right-to-left text). A failure of the program's
// own rules (ErrorKind::Explained) is already such a sentence and is returned as it is.
std::string errorSentence(const mdb::Status& status, const std::string& file);

// errorSentence, after writing the failure's own message to the program log.
std::string reportedError(const mdb::Status& status, const std::string& file);

}  // namespace data
