// A report file written all or nothing. The bytes go to a temporary file beside the target, are
// flushed to the disk, and only then is it renamed over the target: a disk that fills up, a
// removed memory stick or a crash part-way leaves the file that was there before (yesterday's
// report) as it was, and no half file for someone to print later. Before anything is written the
// target is checked (report_target.h): a report never goes over a database.
#pragma once

#include <optional>
#include <string>

#include <QByteArray>
#include <QString>

namespace reports {

struct ReportFileProblem {
  // True when the target was refused as a database and nothing was tried; false when the system
  // failed the write.
  bool refused = false;
  // One line: the rule's phrase, or the system's words ("No space left on device").
  std::string reason;

  // The line register-report prints: "refusing to write the report over PATH: ..." or
  // "cannot write PATH: ...".
  std::string line(const std::string& path) const;
  // The sentence a window shows, in Arabic.
  QString message(const QString& path) const;
};

// Writes `bytes` as the report file `path` (see above); `schoolPath` is the school file the report
// was read from ("" when there is none). Nothing when written, else what stopped it.
//
// A target that exists and is no regular file (a device such as /dev/full or /dev/stdout, a pipe)
// cannot be replaced by a rename, and must not be: it is written directly, and a write it refuses
// is reported all the same.
std::optional<ReportFileProblem> saveReportFile(const std::string& path, const QByteArray& bytes,
                                                const std::string& schoolPath);

}  // namespace reports
