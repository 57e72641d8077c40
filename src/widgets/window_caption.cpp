/*
 * Measures a caption's ink by drawing it off screen, then uses those rows both to shrink the font
 * and to place the baseline. The measured rows are cached with the text and font they belong to,
 * and painting and the reported ink area take their position from the same origin, so they agree.
 */
#include "widgets/window_caption.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace widgets {

namespace {

// The rows the text's ink covers, relative to its baseline, found by drawing it: the metrics' own
// tight box leaves out the dots an Arabic face places as marks below the letters.
std::pair<double, double> inkRows(const QString& text, const QFont& font, Qt::LayoutDirection direction) {
  const QFontMetricsF metrics(font);
  // A full line height of margin on each side leaves room for marks that go beyond the font's
  // ascent or descent.
  const int pad = static_cast<int>(std::ceil(metrics.height()));
  const int baseline = pad + static_cast<int>(std::ceil(metrics.ascent()));
  QImage image(static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + 2 * pad,
               baseline + static_cast<int>(std::ceil(metrics.descent())) + pad, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setLayoutDirection(direction);
    painter.drawText(QPointF(pad, baseline), text);
  }
  // bottom is one past the last inked row, so bottom - top is the ink's height. With the baseline
  // at 40 and ink in rows 28 to 45 the result is -12 and 6, 18 rows.
  int top = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(line[x]) == 0) continue;
      if (top < 0) top = y;
      bottom = y + 1;
      break;
    }
  }
  // Text without ink, such as spaces, falls back to the font's own line.
  if (top < 0) return {-metrics.ascent(), metrics.descent()};
  return {top - baseline, bottom - baseline};
}

}  // namespace

CaptionLabel::CaptionLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignCenter);
}

void CaptionLabel::fitToBox() {
  QFont fitted = font();
  // pixelSize() is -1 for a font set in points, so the count then starts from the line height.
  int pixels = fitted.pixelSize() > 0 ? fitted.pixelSize() : QFontMetrics(fitted).height();
  const QRect room = contentsRect();
  // The shrinking ends at 9 pixels even if the text still does not fit.
  while (pixels > 9) {
    const auto [top, bottom] = inkRows(text(), fitted, layoutDirection());
    if (bottom - top <= room.height() && QFontMetricsF(fitted).horizontalAdvance(text()) <= room.width() - 2) break;
    fitted.setPixelSize(--pixels);
  }
  if (fitted != font()) setFont(fitted);
}

void CaptionLabel::measureInk() const {
  // Drawing the text is costly beside a comparison, so it is repeated only after the text or font
  // has changed.
  if (text() == inkText_ && font() == inkFont_) return;
  inkText_ = text();
  inkFont_ = font();
  std::tie(inkTop_, inkBottom_) = inkRows(inkText_, inkFont_, layoutDirection());
}

QPointF CaptionLabel::textOrigin() const {
  measureInk();
  const QRectF room = contentsRect();
  const double width = QFontMetricsF(font()).horizontalAdvance(text());
  double left = room.left() + (room.width() - width) / 2;
  if (alignment() & Qt::AlignLeft) left = room.left();
  else if (alignment() & Qt::AlignRight) left = room.right() - width;
  // Centres the ink, then steps back to the baseline. In a box 21 high with ink from -12 to 6, (21
  // - 18) / 2 + 12 gives 13.5, rounded to 14 so the baseline sits on a whole pixel.
  return {left, std::round(room.top() + (room.height() - (inkBottom_ - inkTop_)) / 2 - inkTop_)};
}

QRectF CaptionLabel::inkArea() const {
  const QPointF origin = textOrigin();
  return QRectF(origin.x(), origin.y() + inkTop_, QFontMetricsF(font()).horizontalAdvance(text()),
                inkBottom_ - inkTop_);
}

// QLabel's own paintEvent is passed over, since it would draw the text a second time by the font's
// line.
void CaptionLabel::paintEvent(QPaintEvent* event) {
  // The frame (and the background the widget fills) as any label has them; the text by its ink.
  QFrame::paintEvent(event);
  if (text().isEmpty()) return;
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  painter.setLayoutDirection(layoutDirection());
  painter.drawText(textOrigin(), text());
}

}  // namespace widgets
