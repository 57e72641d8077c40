// A control's place in twips as a Qt rectangle (see twips.h).
#pragma once

#include <QRect>

#include "widgets/twips.h"

namespace widgets {

// A control's place from the left and top edges of the client area. Qt does not mirror the
// geometry of children in a right-to-left window, so the layout's left edge is used as given.
inline QRect twipsRect(int left, int top, int width, int height) {
  return QRect(fromTwips(left), fromTwips(top), fromTwips(width), fromTwips(height));
}

}  // namespace widgets
