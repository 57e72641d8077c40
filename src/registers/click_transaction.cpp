/*
 * Runs the work of one click between the store's begin and commit, rolls back on any failure after
 * begin, and puts the school file's path into the error it returns.
 */
#include "registers/click_transaction.h"

namespace registers {

mdb::Status ClickTransaction::named(const data::Store& school, const mdb::Status& failure) {
  // The kind and file are kept: the window tells the operator by them (data/error_text.h).
  return failure
      .rephrased("تعذر إتمام العملية على الملف " + school.path() + "، ولم يتغير فيه شيء: " + failure.message())
      .withFile(failure.file().empty() ? school.path() : failure.file());
}

mdb::Status ClickTransaction::run(data::Store& school, const std::function<mdb::Status()>& work) {
  mdb::Status begun = school.begin();
  if (!begun) return named(school, begun);
  mdb::Status done = work();
  if (done) done = school.commit();
  if (!done) {
    // A failed commit arrives here just as failed work does. If the rollback fails too, named()
    // does not fit, because its message says that nothing in the file changed.
    mdb::Status undone = school.rollback();
    if (!undone) {
      return done
          .rephrased("تعذر إتمام العملية على الملف " + school.path() + ": " + done.message() +
                     "؛ وتعذر التراجع: " + undone.message())
          .withFile(done.file().empty() ? school.path() : done.file());
    }
    return named(school, done);
  }
  return mdb::Status::ok();
}

}  // namespace registers
