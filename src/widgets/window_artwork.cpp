/*
 * Paints a framed backdrop into a pixmap of the asked size, with the measures of the frame taken
 * from one band width. The painting runs from back to front: frame colour, rules and diamonds,
 * centre field, then the corner rosettes, so later shapes cover the earlier ones they overlap.
 */
#include "widgets/window_artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace widgets {
namespace {

// Eight petals around a small disc, the corner ornament.
void drawRosette(QPainter& p, QPointF centre, double radius, const BackdropColours& c) {
  p.save();
  p.translate(centre);
  p.setPen(QPen(c.ornament, 1.0));
  p.setBrush(c.centre);
  // Eight turns of 45 degrees close the circle. Each petal is two mirrored curves from the centre
  // to the tip and back, about 0.45 of the radius at its widest.
  for (int i = 0; i < 8; ++i) {
    QPainterPath petal;
    petal.moveTo(0, 0);
    petal.quadTo(radius * 0.45, -radius * 0.5, 0, -radius);
    petal.quadTo(-radius * 0.45, -radius * 0.5, 0, 0);
    p.drawPath(petal);
    p.rotate(45);
  }
  // Drawn after the petals, so the disc covers the point where they meet.
  p.setBrush(c.ornament);
  p.drawEllipse(QPointF(0, 0), radius * 0.22, radius * 0.22);
  p.restore();
}

}  // namespace

BackdropColours registerBackdropColours() { return {QColor(170, 170, 170), QColor(0, 64, 64), QColor(192, 192, 192)}; }

QPixmap ornamentalBackdrop(QSize size, const BackdropColours& c) {
  QPixmap pixmap(size);
  pixmap.fill(c.frame);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);

  const double w = size.width(), h = size.height();
  // The band is 7.5% of the shorter side, 30 pixels for 400, and stays at 8 when that side is
  // under about 107.
  const double band = std::max(8.0, std::min(w, h) * 0.075);

  // Two thin rules along the band and a chain of small diamonds between them.
  p.setPen(QPen(c.ornament, 1.2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(2.5, 2.5, w - 5, h - 5));
  p.drawRect(QRectF(band - 2.5, band - 2.5, w - 2 * band + 5, h - 2 * band + 5));
  const double mid = band / 2;
  const double step = band * 0.9;
  p.setBrush(c.ornament);
  auto diamond = [&](double x, double y) {
    const double r = band * 0.16;
    const QPointF pts[4] = {{x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}};
    p.drawPolygon(pts, 4);
  };
  for (double x = band * 1.6; x < w - band * 1.6; x += step) {
    diamond(x, mid);
    diamond(x, h - mid);
  }
  for (double y = band * 1.6; y < h - band * 1.6; y += step) {
    diamond(mid, y);
    diamond(w - mid, y);
  }

  // The plain centre with a fine inner line.
  p.setPen(QPen(c.ornament, 1.0));
  p.setBrush(c.centre);
  p.drawRect(QRectF(band, band, w - 2 * band, h - 2 * band));

  // A rosette reaches from its centre at 0.75 band to 1.7 bands, past the band's inner edge. It
  // must therefore follow the centre field, whose fill would cut the petals off.
  const double r = band * 0.95;
  drawRosette(p, {band * 0.75, band * 0.75}, r, c);
  drawRosette(p, {w - band * 0.75, band * 0.75}, r, c);
  drawRosette(p, {band * 0.75, h - band * 0.75}, r, c);
  drawRosette(p, {w - band * 0.75, h - band * 0.75}, r, c);
  return pixmap;
}

}  // namespace widgets
