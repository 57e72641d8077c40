/*
 * Turns a failed status into one Arabic sentence chosen by the failure's kind, and records the
 * technical message separately. reportedError writes the log line and then leaves the wording to
 * errorSentence, which logs nothing and can be called alone when only the sentence is wanted.
 */
#include "data/error_text.h"

#include "data/program_log.h"

namespace data {

namespace {

// U+2066 LEFT-TO-RIGHT ISOLATE ... U+2069 POP DIRECTIONAL ISOLATE: a path's slashes and dots stay
// in their order inside the Arabic sentence.
std::string isolated(const std::string& path) { return "\u2066" + path + "\u2069"; }

}  // namespace

std::string errorSentence(const mdb::Status& status, const std::string& file) {
  using mdb::ErrorKind;
  // Leaves before a path is chosen, so `file` is not added to a message that is already complete.
  if (status.kind() == ErrorKind::Explained) return status.message();
  // The status's own path wins over the caller's. With both empty, the sentence says just "the
  // file" without a name.
  const std::string& path = status.file().empty() ? file : status.file();
  const std::string theFile = path.empty() ? "الملف" : "الملف " + isolated(path);
  switch (status.kind()) {
    case ErrorKind::FileMissing: return theFile + " غير موجود. تأكد أن الملف في مكانه ثم أعد المحاولة.";
    case ErrorKind::InUse: return theFile + " مفتوح في برنامج آخر. أغلق البرنامج الآخر ثم أعد المحاولة.";
    case ErrorKind::Busy: return "برنامج آخر يحفظ في " + theFile + " الآن. انتظر لحظة ثم أعد المحاولة.";
    case ErrorKind::ReadOnly:
      return "لا يمكن الكتابة في " + theFile +
             " لأنه أو مجلده للقراءة فقط، ولم يتغير فيه شيء. "
             "اسمح بالكتابة فيه ثم أعد المحاولة.";
    case ErrorKind::Damaged:
      return theFile +
             " تالف أو لم تكتمل آخر كتابة فيه، ولم يغيّر البرنامج فيه شيئًا. "
             "استرجع نسخة احتياطية منه أو اعرضه على المختص.";
    case ErrorKind::TableMissing: return theFile + " ليس فيه جدول يحتاجه البرنامج. تأكد أنه ملف المدرسة الصحيح.";
    case ErrorKind::FieldMissing:
      return "في " + theFile + " جدول ينقصه حقل يحتاجه البرنامج. تأكد أنه ملف المدرسة الصحيح.";
    case ErrorKind::DiskFull:
      return "لا توجد مساحة كافية على القرص للكتابة في " + theFile +
             "، ولم يتغير فيه شيء. "
             "أفرغ بعض المساحة ثم أعد المحاولة.";
    case ErrorKind::RefusedUnsafe:
      return "لا يمكن استعمال " + theFile + " دون خطر عليه، فلم يغيّر البرنامج فيه شيئًا. اعرضه على المختص.";
    case ErrorKind::Unsupported:
      return theFile + " بصيغة لا يتعامل معها البرنامج، ولم يتغير فيه شيء. اعرضه على المختص.";
    // Both kinds lead to the general sentence below, though Explained has already returned above.
    // With no default label, a compiler can warn when a new kind lacks a case.
    case ErrorKind::Other:
    case ErrorKind::Explained: break;
  }
  return "تعذر إكمال العملية على " + theFile + ". أعد المحاولة، وإن تكرر ذلك فاعرض الملف على المختص.";
}

std::string reportedError(const mdb::Status& status, const std::string& file) {
  // Chooses the path as errorSentence does, so the log and the sentence name the same file; the
  // log gets it without the isolate characters.
  const std::string& path = status.file().empty() ? file : status.file();
  logProgramEvent("error shown for " + (path.empty() ? std::string("(no file)") : path) + ": " + status.message());
  return errorSentence(status, file);
}

}  // namespace data
