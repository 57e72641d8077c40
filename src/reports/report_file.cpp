#include "reports/report_file.h"

#include <QFile>
#include <QSaveFile>

#include <filesystem>

#include "mdb/file_system.h"
#include "reports/disk_flush.h"
#include "reports/report_target.h"

namespace reports {

namespace {

namespace fs = std::filesystem;

ReportFileProblem failed(const QString& reason) {
  // A write the disk took only in part, with no error given, leaves Qt's "Unknown error".
  return {false, reason.isEmpty() || reason == QLatin1String("Unknown error")
                     ? std::string("the disk took only part of the file")
                     : reason.toStdString()};
}

// Every byte, on a device opened unbuffered. A write the disk takes only in part is tried again
// for the rest, so that the failure comes back with its reason ("No space left on device"). Qt's
// own buffer would not do: Qt 6.4's QSaveFile::commit loses an error met while flushing it, and a
// flush that fails part-way tells no reason.
bool writeAll(QFileDevice& file, const QByteArray& bytes) {
  qint64 done = 0;
  while (done < bytes.size()) {
    const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
    if (written <= 0) return false;
    done += written;
  }
  return file.flush();
}

std::optional<ReportFileProblem> writeDirectly(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !writeAll(file, bytes))
    return failed(file.errorString());
  file.close();
  return std::nullopt;
}

}  // namespace

std::string ReportFileProblem::line(const std::string& path) const {
  return (refused ? "refusing to write the report over " : "cannot write ") + path + ": " + reason;
}

QString ReportFileProblem::message(const QString& path) const {
  if (refused) return QStringLiteral("لن يُحفظ التقرير فوق ملف قاعدة بيانات: %1").arg(path);
  return QStringLiteral("تعذر حفظ الملف %1: %2").arg(path, QString::fromStdString(reason));
}

std::optional<ReportFileProblem> saveReportFile(const std::string& path, const QByteArray& bytes,
                                                const std::string& schoolPath) {
  if (auto why = databaseTargetReason(path, schoolPath)) return ReportFileProblem{true, *why};
  const QString name = QString::fromStdString(path);

  std::error_code error;
  const fs::file_status status = fs::status(mdb::pathFromUtf8(path), error);
  if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status))
    return writeDirectly(name, bytes);

  QSaveFile file(name);
  // Writing into the old file when no temporary file can be made beside it would give up the
  // very promise of keeping it: fail instead.
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return failed(file.errorString());
  if (!writeAll(file, bytes)) {
    ReportFileProblem problem = failed(file.errorString());
    file.cancelWriting();
    return problem;
  }
  // On the disk before it takes the old file's name: a power cut after the rename must not leave
  // an empty report where a whole one was.
  if (auto reason = flushToDisk(file.handle())) {
    ReportFileProblem problem{false, *reason};
    file.cancelWriting();
    return problem;
  }
  if (!file.commit()) return failed(file.errorString());
  return std::nullopt;
}

}  // namespace reports
