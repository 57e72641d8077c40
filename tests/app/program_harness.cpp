/*
 * Puts the main menu over schools held in memory and hands it a context whose callbacks count and
 * record instead of acting. Tests press menu buttons through it, wrap a step that opens message
 * boxes, and type text. The context points into the harness, so it must not outlive it.
 */
#include "program_harness.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "widgets/message_box.h"

namespace apptest {

ProgramHarness::ProgramHarness(std::shared_ptr<data::MemoryStoreOpener> stores) : stores_(std::move(stores)) {
  menu_ = std::make_unique<app::MainMenu>(context());
}

// menu_ is declared last and so destroyed first, while the stores and active school its context
// points to still exist.
ProgramHarness::~ProgramHarness() = default;

registers::RegisterWindowContext ProgramHarness::context() {
  registers::RegisterWindowContext c;
  c.stores = stores_.get();
  c.activeSchool = &active_;
  c.folder = kFolder;
  c.clock = fixedClock();
  c.endProgram = [this] { ++ends_; };
  c.showHistory = [this](QWidget*, data::RegisterKind kind, const std::vector<std::string>& names,
                         const std::vector<std::string>& numbers, data::StoreOpener&, const std::string& path) {
    history_.push_back({kind, names, numbers, path});
  };
  return c;
}

registers::RegisterWindow* ProgramHarness::press(const char* menuButton, data::RegisterKind kind) {
  QTest::mouseClick(child<QPushButton>(menu_.get(), menuButton), Qt::LeftButton);
  return menu_->openRegister(kind);
}

SeenMessageBox answerMessageBox(const std::function<void()>& action) {
  SeenMessageBox seen;
  widgets::MessageBox::setAnswerer([&](const widgets::Message& message) {
    // Later boxes only raise the count, so the fields keep describing the first.
    if (seen.count++ > 0) return;
    seen.seen = true;
    seen.title = message.title;
    seen.text = message.text;
    seen.icon = message.icon;
    seen.buttons = QMessageBox::Ok;
    seen.direction = message.direction;
  });
  action();
  // The answerer refers to the local seen, so it must go before the return.
  widgets::MessageBox::setAnswerer({});
  return seen;
}

void typeText(QWidget* widget, const QString& text) {
  for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

}  // namespace apptest
