// Fonts as the host toolkit sized them: points at 96 dots per inch, so a font keeps its size in
// pixels next to controls laid out at fifteen twips a pixel, whatever the screen reports.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <cmath>

namespace registers {

inline QFont hostFont(const QString& family, double points, bool bold) {
  QFont font(family);
  font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
  font.setBold(bold);
  return font;
}

// The toolkit's default for controls without a font of their own.
inline QFont defaultControlFont() { return hostFont(QStringLiteral("MS Sans Serif"), 8.25, false); }

// A caption keeps its designed size unless its text would not fit its label (a wider face
// standing in for the designed one): then it is set a pixel smaller at a time until it fits,
// rather than being cut off at both ends. Call once the label has its place and size.
inline void fitCaption(QLabel* label) {
  QFont font = label->font();
  const int room = label->contentsRect().width() - 2;
  int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
  while (pixels > 9 && QFontMetrics(font).horizontalAdvance(label->text()) > room) {
    font.setPixelSize(--pixels);
  }
  if (font != label->font()) label->setFont(font);
}

}  // namespace registers
