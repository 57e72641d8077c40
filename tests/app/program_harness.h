// The program's windows over schools held in memory, with the program's end and the history
// windows replaced by recorders, so that tests can see both.
#pragma once

#include <QMessageBox>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "data/active_school.h"
#include "school_fixture.h"

namespace apptest {

struct HistoryCall {
  data::RegisterKind kind;
  std::vector<std::string> names;
  std::vector<std::string> numbers;
  std::string schoolPath;
};

// What a modal message box showed before the test pressed its OK button.
struct SeenMessageBox {
  bool seen = false;
  int count = 0;  // boxes answered in all
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  Qt::LayoutDirection direction = Qt::LeftToRight;
};

class ProgramHarness {
 public:
  explicit ProgramHarness(std::shared_ptr<data::MemoryStoreOpener> stores);
  ~ProgramHarness();

  app::MainMenu& menu() { return *menu_; }
  data::MemoryStoreOpener& stores() { return *stores_; }
  data::ActiveSchool& active() { return active_; }
  int programEnds() const { return ends_; }
  const std::vector<HistoryCall>& historyCalls() const { return history_; }
  registers::RegisterWindowContext context();

  // Presses a menu button; returns the register of the kind that is open afterwards.
  registers::RegisterWindow* press(const char* menuButton, data::RegisterKind kind);

 private:
  std::shared_ptr<data::MemoryStoreOpener> stores_;
  data::ActiveSchool active_;
  int ends_ = 0;
  std::vector<HistoryCall> history_;
  std::unique_ptr<app::MainMenu> menu_;
};

// Runs `action`; every modal message box it opens is answered with OK, the first one recorded.
SeenMessageBox answerMessageBox(const std::function<void()>& action);

// Types text one character at a time, as a keyboard would; works for Arabic letters too.
void typeText(QWidget* widget, const QString& text);

template <typename T>
T* child(QWidget* window, const char* name) {
  return window->findChild<T*>(QString::fromLatin1(name));
}

}  // namespace apptest
