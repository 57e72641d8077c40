// One add or remove click is one transaction: the host committed row by row, so a failure half
// way left some of the ticked employees recorded and others not. Here every change of the click
// lands, or none does, and the error names the file and what failed.
#pragma once

#include <functional>

#include "data/store.h"

namespace registers {

class ClickTransaction {
 public:
  // Runs `work` between begin and commit; on any failure rolls back and returns an error whose
  // message names the school file and the problem.
  static mdb::Status run(data::Store& school, const std::function<mdb::Status()>& work);

  // The message for a failed click: the file, then the store's own message.
  static mdb::Status named(const data::Store& school, const mdb::Status& failure);
};

}  // namespace registers
