// The window layouts are given in twips, as the host toolkit measured them. At 96 dots per inch
// fifteen twips make one pixel, and every size of the layouts is a whole number of pixels.
#pragma once

#include <QRect>

namespace registers {

constexpr int kTwipsPerPixel = 15;

constexpr int fromTwips(int twips) { return twips / kTwipsPerPixel; }

// A control's place from the left and top edges of the client area. Qt does not mirror the
// geometry of children in a right-to-left window, so the layout's left edge is used as given.
inline QRect twipsRect(int left, int top, int width, int height) {
  return QRect(fromTwips(left), fromTwips(top), fromTwips(width), fromTwips(height));
}

}  // namespace registers
