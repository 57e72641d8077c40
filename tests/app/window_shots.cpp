// Pictures of the menu and both registers over the in-memory demo schools, for a person to look
// at: window_shots OUTPUT_FOLDER. Runs offscreen; grab() renders what a screen would show.
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstdio>

#include "app/application_setup.h"
#include "program_harness.h"
#include "widgets/window_check_list.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  app::setUpApplication(application);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
  QDir().mkpath(folder);

  auto stores = apptest::makeSchools(apptest::threeSchools());
  auto& school = *stores->find(apptest::schoolPath("1"));
  apptest::addLateness(school, "103", 1, apptest::kTodayDay, apptest::kTodayMonth, apptest::kTodayYear, 2,
                       "موعد في المستشفى");
  apptest::ProgramHarness program(stores);
  program.menu().show();
  QTest::qWait(50);
  bool ok = program.menu().grab().save(folder + "/Form1.png");

  for (auto [button, kind, name] : {std::tuple{"Command2", data::RegisterKind::Lateness, "Form3"},
                                    std::tuple{"Command1", data::RegisterKind::Absence, "Form5"}}) {
    registers::RegisterWindow* window = program.press(button, kind);
    if (window == nullptr) return 1;
    // One ticked name and a highlighted one, as an operator would leave them.
    auto* present = window->findChild<widgets::CheckList*>("List2");
    present->setTicked(1, true);
    present->setCurrentRow(2);
    QTest::qWait(50);
    ok = window->grab().save(folder + "/" + name + ".png") && ok;
  }
  std::printf("%s\n", ok ? "saved" : "failed");
  return ok ? 0 : 1;
}
