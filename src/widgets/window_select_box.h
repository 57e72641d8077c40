// A text box that selects its whole text when the focus moves to it inside the window (Tab, a
// click), so that typing replaces it.
#pragma once

#include <QLineEdit>

namespace widgets {

class SelectBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit SelectBox(QWidget* parent = nullptr);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // A click that brings the focus would otherwise drop the selection at the caret it places.
  bool focusedByMouse_ = false;
};

}  // namespace widgets
