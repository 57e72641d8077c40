// The main menu, Form1: the window the program starts into and lives as long as.
//
// It opens the absence register (Command1) and the lateness register (Command2) modelessly and
// without an owner, so both can stand beside it; opening an open register only brings it to the
// front, without loading it again. Closing the menu in any way ends the program with every window.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "data/register_kind.h"
#include "registers/register_window.h"

class QPushButton;

namespace app {

class MainMenu : public QWidget {
  Q_OBJECT
 public:
  // The context carries the store opener and the way to end the program; every register the
  // menu opens gets it. endProgram is also what closing the menu runs.
  explicit MainMenu(registers::RegisterWindowContext context, QWidget* parent = nullptr);
  ~MainMenu() override;

  // The open register of a kind, or nullptr.
  registers::RegisterWindow* openRegister(data::RegisterKind kind) const;

  void showRegister(data::RegisterKind kind);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QPointer<registers::RegisterWindow>& slot(data::RegisterKind kind);

  registers::RegisterWindowContext context_;
  QPointer<registers::RegisterWindow> lateness_;
  QPointer<registers::RegisterWindow> absence_;
};

// The caption of the menu: the program's title and its credit.
QString menuCaption();

}  // namespace app
