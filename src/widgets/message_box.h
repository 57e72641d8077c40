// Every message box the windows show goes through here: one place that builds it as the program
// wants it (plain text, never markup; right to left; one OK button) and one seam that tests answer
// directly, as KeePassXC's MessageBox does, instead of waiting for a modal box to appear.
#pragma once

#include <functional>

#include <QMessageBox>
#include <QString>

class QWidget;

namespace widgets {

struct Message {
  QMessageBox::Icon icon = QMessageBox::Critical;
  QString title;
  QString text;             // shown as plain text: it may carry a path or a stored value
  QString objectName;       // for tests and pictures
  QWidget* parent = nullptr;  // the window the box belongs to; none for a box of its own
  Qt::LayoutDirection direction = Qt::RightToLeft;
};

class MessageBox {
 public:
  // Shows the message modally and returns once it is closed; with an answerer set, hands the
  // message to it instead and shows nothing.
  static void show(const Message& message);

  // Tests: every message goes to `answerer` until it is reset (an empty function).
  using Answerer = std::function<void(const Message&)>;
  static void setAnswerer(Answerer answerer);
};

}  // namespace widgets
