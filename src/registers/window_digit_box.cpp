#include "registers/window_digit_box.h"

#include <QKeyEvent>
#include <QValidator>

namespace registers {
namespace {

// Keeps the digits of whatever is inserted other than by typing.
class DigitsOnly : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    QString kept;
    int keptBeforeCursor = 0;
    for (int i = 0; i < input.size(); ++i) {
      if (!DigitBox::isDigit(input[i])) continue;
      kept.append(input[i]);
      if (i < pos) ++keptBeforeCursor;
    }
    input = kept;
    pos = keptBeforeCursor;
    return Acceptable;
  }
};

}  // namespace

DigitBox::DigitBox(int maxLength, QWidget* parent) : SelectBox(parent) {
  setMaxLength(maxLength);
  setValidator(new DigitsOnly(this));
}

namespace {

// Keys that move the caret or delete without producing a character. Some platforms attach a
// character to Delete (0x7F); it still acts as a key, not as typed text.
bool isEditingKey(int key) {
  switch (key) {
    case Qt::Key_Delete: case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
      return true;
    default:
      return false;
  }
}

}  // namespace

void DigitBox::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  if (!isEditingKey(event->key()) && !typed.isEmpty()) {
    bool allDigits = true;
    for (QChar c : typed) allDigits = allDigits && isDigit(c);
    if (!allDigits) {
      event->accept();  // discarded, as the host's filter set the key to nothing
      return;
    }
  }
  SelectBox::keyPressEvent(event);
}

}  // namespace registers
