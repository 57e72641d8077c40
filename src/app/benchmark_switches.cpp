/*
 * Turns two environment variables into work hooked onto the running menu: an event filter that
 * waits for its first paint, and a zero timer that plays a fixed script. Both finish through
 * endProgramNow(), which can only stop an event loop that is already running, so neither acts
 * directly from applyBenchmarkSwitches().
 */
#include "app/benchmark_switches.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/application_setup.h"
#include "app/main_menu.h"
#include "app/process_age.h"

namespace app {
namespace {

// Only the exact text "1" turns a switch on; unset, empty or "true" leaves it off.
bool switchSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::string(value) == "1";
}

// Ends the program once the menu has finished its first paint.
class FirstPaintExit : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A second paint may arrive before the queued exit runs; seen_ keeps the figure from being
    // printed twice.
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      // Queued, so the paint in progress completes and reaches the screen first.
      QTimer::singleShot(0, [] {
        std::printf("first-paint-ms %.1f\n", msSinceProcessStart());
        std::fflush(stdout);
        endProgramNow();
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool seen_ = false;
};

void runScript(MainMenu& menu) {
  menu.showRegister(data::RegisterKind::Lateness);
  // showRegister() fills its slot only after a successful load, so nullptr here means the load
  // failed.
  registers::RegisterWindow* window = menu.openRegister(data::RegisterKind::Lateness);
  if (window == nullptr) {
    std::fprintf(stderr, "scripted run: the lateness register did not open\n");
    QCoreApplication::exit(1);
    return;
  }
  window->refreshRoster();
  std::printf("scripted run: %zu employees, %zu recorded on the day\n", window->session().roster().names.size(),
              window->session().view().recorded.size());
  // The history window is modal: it is closed from inside its own event loop once shown.
  QTimer::singleShot(100, [] {
    QWidget* history = QApplication::activeModalWidget();
    std::printf("scripted run: history window %s\n", history != nullptr ? qPrintable(history->objectName()) : "(none)");
    if (history != nullptr) history->close();
  });
  auto* historyButton = window->findChild<QPushButton*>(QStringLiteral("Command3"));
  // The timer must be armed before this click, which does not return while the modal window runs
  // its loop.
  if (historyButton != nullptr) historyButton->click();
  std::fflush(stdout);
  endProgramNow();
}

}  // namespace

void applyBenchmarkSwitches(MainMenu& menu) {
  if (switchSet("REGISTER_EXIT_AFTER_FIRST_PAINT")) menu.installEventFilter(new FirstPaintExit(&menu));
  if (switchSet("REGISTER_SCRIPTED_RUN")) QTimer::singleShot(0, &menu, [&menu] { runScript(menu); });
}

}  // namespace app
