#include "widgets/window_select_box.h"

#include <QFocusEvent>
#include <QMouseEvent>

namespace widgets {

SelectBox::SelectBox(QWidget* parent) : QLineEdit(parent) {}

void SelectBox::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  focusedByMouse_ = event->reason() == Qt::MouseFocusReason;
  // Only a move of the focus inside the window selects: the window becoming active again (after
  // another window, or a message box closing) gives the focus back where typing left off, so
  // "1", a switch away and back, then "5" gives "15".
  switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason: selectAll(); break;
    default: break;
  }
}

void SelectBox::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  if (focusedByMouse_) selectAll();
}

void SelectBox::mouseReleaseEvent(QMouseEvent* event) {
  QLineEdit::mouseReleaseEvent(event);
  if (focusedByMouse_) {
    focusedByMouse_ = false;
    if (!hasSelectedText()) selectAll();
  }
}

}  // namespace widgets
