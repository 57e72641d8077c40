/*
 * The shared instance is built on the first call to process().
 */
#include "data/active_school.h"

namespace data {

ActiveSchool& ActiveSchool::process() {
  static ActiveSchool instance;
  return instance;
}

}  // namespace data
