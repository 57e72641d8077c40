// What a register window shows, handed to the reports made from it as a plain value: which
// register, over which school file, on which date. The reports need no more of the window.
#pragma once

#include <functional>
#include <string>

#include "data/hijri_date.h"
#include "data/register_kind.h"

namespace data {

struct RegisterDay {
  RegisterKind kind = RegisterKind::Lateness;
  std::string schoolPath;  // empty while no school is chosen
  HijriDate date;          // the date boxes read as the register reads them: leading number, 0 if empty
};

// Asked at the moment a report is made, so it is always the date on screen then.
using RegisterDaySource = std::function<RegisterDay()>;

}  // namespace data
