#include "widgets/window_digit_box.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QValidator>

namespace widgets {
namespace {

// Keeps the digits of whatever reaches the box another way (a drop), after the length limit.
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
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return true;
    default: return false;
  }
}

}  // namespace

QString DigitBox::digitsOf(const QString& text) {
  QString digits;
  for (QChar c : text)
    if (isDigit(c)) digits.append(c);
  return digits;
}

void DigitBox::pasteDigits() {
  if (isReadOnly()) return;
  // The digits are picked before the length limit cuts the text, so "12ab34" pastes as "1234".
  insert(digitsOf(QGuiApplication::clipboard()->text()));
}

QMenu* DigitBox::createDigitContextMenu() {
  QMenu* menu = createStandardContextMenu();
  // The standard menu names its actions only by their (translated) captions.
  const QString pasteCaption = QLineEdit::tr("&Paste");
  for (QAction* action : menu->actions()) {
    if (!action->text().startsWith(pasteCaption)) continue;
    action->setObjectName(QStringLiteral("edit-paste"));
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    connect(action, &QAction::triggered, this, &DigitBox::pasteDigits);
  }
  return menu;
}

void DigitBox::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createDigitContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void DigitBox::keyPressEvent(QKeyEvent* event) {
  // Shift+Insert pastes without producing a character, as on the host; Ctrl+V arrives as a
  // control character and is discarded with the others below.
  if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier) {
    pasteDigits();
    event->accept();
    return;
  }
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

}  // namespace widgets
