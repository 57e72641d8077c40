// Fonts as the host toolkit sized them: points at 96 dots per inch, so a font keeps its size in
// pixels next to controls laid out at fifteen twips a pixel, whatever the screen reports.
#pragma once

#include <QFont>
#include <QString>
#include <cmath>

namespace widgets {

inline QFont hostFont(const QString& family, double points, bool bold) {
  QFont font(family);
  font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
  font.setBold(bold);
  return font;
}

// The toolkit's default for controls without a font of their own.
inline QFont defaultControlFont() { return hostFont(QStringLiteral("MS Sans Serif"), 8.25, false); }

}  // namespace widgets
