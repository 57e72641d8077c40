// A date or duration box: it takes the ten digits and nothing else.
//
// Every typed character that is not a digit is discarded before it reaches the box, control
// characters too (Backspace, Enter, and the Ctrl shortcuts that arrive as characters), as the
// host's key filter did. Keys that produce no character (Delete, arrows, Home, End) work as usual.
// Text that arrives another way (a paste from the context menu, a drop) keeps its digits only,
// so the box never holds anything the date filters would read differently.
#pragma once

#include "widgets/window_select_box.h"

class QMenu;

namespace widgets {

class DigitBox : public SelectBox {
  Q_OBJECT
 public:
  DigitBox(int maxLength, QWidget* parent = nullptr);

  static bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
  static QString digitsOf(const QString& text);

  // The box's context menu, whose Paste inserts only the clipboard's digits.
  QMenu* createDigitContextMenu();

 public Q_SLOTS:
  // Inserts the clipboard's digits at the caret, then the length limit applies to them.
  void pasteDigits();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace widgets
