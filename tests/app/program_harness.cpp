#include "program_harness.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace apptest {

ProgramHarness::ProgramHarness(std::shared_ptr<data::MemoryStoreOpener> stores) : stores_(std::move(stores)) {
  menu_ = std::make_unique<app::MainMenu>(context());
}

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
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    if (seen.count++ > 0) {
      box->button(QMessageBox::Ok) != nullptr ? box->button(QMessageBox::Ok)->click() : box->reject();
      return;
    }
    seen.seen = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    seen.direction = box->layoutDirection();
    box->button(QMessageBox::Ok) != nullptr ? box->button(QMessageBox::Ok)->click() : box->reject();
  });
  poll.start();
  action();
  poll.stop();
  return seen;
}

void typeText(QWidget* widget, const QString& text) {
  for (QChar ch : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

}  // namespace apptest
