// The pictures the windows show behind their controls, drawn at run time so the program ships no
// image files: an ornamental frame with corner rosettes around a plain centre, without text.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>

namespace widgets {

struct BackdropColours {
  QColor frame;     // the band of the frame
  QColor ornament;  // lines and rosettes on the band
  QColor centre;    // the plain field inside the frame
};

QPixmap ornamentalBackdrop(QSize size, const BackdropColours& colours);

// The registers' backdrop: the light grey of the window with a quiet frame, so the teal captions
// and white boxes keep the look the operators know.
BackdropColours registerBackdropColours();

}  // namespace widgets
