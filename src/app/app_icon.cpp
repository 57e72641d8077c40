#include "app/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace app {
namespace {

// One person: a round head over rounded shoulders.
void drawPerson(QPainter& p, QPointF at, double scale, const QColor& body, const QColor& head) {
  p.setPen(QPen(QColor(40, 40, 40), 1.0));
  p.setBrush(body);
  QPainterPath shoulders;
  shoulders.moveTo(at.x() - 7 * scale, at.y() + 12 * scale);
  shoulders.cubicTo(at.x() - 7 * scale, at.y() + 1 * scale, at.x() + 7 * scale, at.y() + 1 * scale, at.x() + 7 * scale,
                    at.y() + 12 * scale);
  shoulders.closeSubpath();
  p.drawPath(shoulders);
  p.setBrush(head);
  p.drawEllipse(QPointF(at.x(), at.y() - 3.5 * scale), 4.2 * scale, 4.2 * scale);
}

}  // namespace

QIcon twoPeopleIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The one behind stands a little higher and smaller, so the two read as a pair.
  drawPerson(p, QPointF(20.5, 14), 1.0, QColor(46, 110, 70), QColor(236, 200, 160));
  drawPerson(p, QPointF(11.5, 17.5), 1.1, QColor(0, 64, 128), QColor(222, 184, 140));
  p.end();
  return QIcon(pixmap);
}

}  // namespace app
