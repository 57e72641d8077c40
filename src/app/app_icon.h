// The program's icon: two people side by side, drawn at run time in 32 by 32 pixels.
#pragma once

#include <QIcon>

namespace app {

QIcon twoPeopleIcon();

}  // namespace app
