/*
 * Hands a message to the installed answerer or, with none set, runs a modal box; both functions
 * reach the answerer through one function-local static.
 */
#include "widgets/message_box.h"

namespace widgets {

namespace {

MessageBox::Answerer& answerer() {
  static MessageBox::Answerer current;
  return current;
}

}  // namespace

void MessageBox::show(const Message& message) {
  if (answerer()) {
    answerer()(message);
    return;
  }
  QMessageBox box(message.icon, message.title, message.text, QMessageBox::Ok, message.parent);
  box.setObjectName(message.objectName);
  box.setTextFormat(Qt::PlainText);
  box.setLayoutDirection(message.direction);
  box.exec();
}

// The qualified name is needed because the parameter hides the function.
void MessageBox::setAnswerer(Answerer answerer) { widgets::answerer() = std::move(answerer); }

}  // namespace widgets
