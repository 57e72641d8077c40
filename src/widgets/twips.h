// The windows are laid out in twips, as the host toolkit measured them. At 96 dots per inch
// fifteen twips make one pixel, and every size of the layouts is a whole number of pixels. The
// one converter every window and layout table uses; no Qt, so layout tables can use it too.
#pragma once

namespace widgets {

inline constexpr int kTwipsPerPixel = 15;

constexpr int fromTwips(int twips) { return twips / kTwipsPerPixel; }

}  // namespace widgets
