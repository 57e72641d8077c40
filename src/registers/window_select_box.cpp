/*
 * Selects the whole text when the box gains focus, and keeps the click that gave the focus from
 * undoing that selection.
 */
#include "registers/window_select_box.h"

#include <QFocusEvent>
#include <QMouseEvent>

namespace registers {

SelectBox::SelectBox(QWidget* parent) : QLineEdit(parent) {}

void SelectBox::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  focusedByMouse_ = event->reason() == Qt::MouseFocusReason;
  selectAll();
}

void SelectBox::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  if (focusedByMouse_) selectAll();
}

void SelectBox::mouseReleaseEvent(QMouseEvent* event) {
  QLineEdit::mouseReleaseEvent(event);
  if (focusedByMouse_) {
    focusedByMouse_ = false;
    // Text still selected at release, for instance by dragging, is left as it is.
    if (!hasSelectedText()) selectAll();
  }
}

}  // namespace registers
