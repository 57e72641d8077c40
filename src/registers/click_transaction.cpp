#include "registers/click_transaction.h"

namespace registers {

mdb::Status ClickTransaction::named(const data::Store& school, const mdb::Status& failure) {
  return mdb::Status::error(failure.code(), "تعذر إتمام العملية على الملف " + school.path() +
                                                "، ولم يتغير فيه شيء: " + failure.message());
}

mdb::Status ClickTransaction::run(data::Store& school, const std::function<mdb::Status()>& work) {
  mdb::Status begun = school.begin();
  if (!begun) return named(school, begun);
  mdb::Status done = work();
  if (done) done = school.commit();
  if (!done) {
    mdb::Status undone = school.rollback();
    if (!undone) {
      return mdb::Status::error(done.code(), "تعذر إتمام العملية على الملف " + school.path() + ": " +
                                                 done.message() + "؛ وتعذر التراجع: " + undone.message());
    }
    return named(school, done);
  }
  return mdb::Status::ok();
}

}  // namespace registers
