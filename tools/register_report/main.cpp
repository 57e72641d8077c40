// register-report: the printed documents from the command line (see report_command.h).
#include <QGuiApplication>

#include <cstdlib>
#include <iostream>

#include "command_arguments.h"
#include "report_command.h"

namespace {

// Qt's own notes (a missing XDG_RUNTIME_DIR, font fallbacks) are not the command's business: its
// standard error holds one line of its own when something failed, and nothing else. Qt's errors
// still get through, on one line.
void onlyQtErrors(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
  std::cerr << "register-report: " << message.simplified().toStdString() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(onlyQtErrors);
  // Fonts and PDF need a GUI application, not a screen: without a display it runs offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  return register_report::run(tools::commandArguments(argc, argv), std::cout, std::cerr);
}
