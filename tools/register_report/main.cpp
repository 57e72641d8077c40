// register-report: the printed documents from the command line (see report_command.h).
#include <QGuiApplication>

#include <cstdlib>
#include <iostream>

#include "report_command.h"

int main(int argc, char** argv) {
  // Fonts and PDF need a GUI application, not a screen: without a display it runs offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  return register_report::run(args, std::cout, std::cerr);
}
