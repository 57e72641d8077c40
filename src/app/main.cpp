// The program starts straight into the main menu and lives as long as it does.
#include <QApplication>
#include <QScreen>

#include "app/application_setup.h"
#include "app/benchmark_switches.h"
#include "app/file_stores.h"
#include "app/main_menu.h"
#include "data/active_school.h"
#include "data/school_files.h"

#include "reports/history_dialog.h"
#include "reports/report_actions.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  app::setUpApplication(application);

  // Declared before the menu so that it is destroyed after it: the context and the report callback
  // below hold only a raw pointer to this opener.
  std::unique_ptr<data::StoreOpener> stores = app::makeFileStoreOpener();
  registers::RegisterWindowContext context;
  context.stores = stores.get();
  context.activeSchool = &data::ActiveSchool::process();
  context.folder = data::SchoolFiles::standard().folder();
  context.endProgram = &app::endProgramNow;
  context.showHistory = &reports::showHistory;
  // Copies the raw pointer, not the unique_ptr, because the callback is copied along with the
  // context into the menu, which hands it to its registers.
  context.addReportActions = [opener = stores.get()](QWidget* w, data::RegisterDaySource onScreen) {
    reports::attachRegisterReports(w, std::move(onScreen), *opener);
  };

  app::MainMenu menu(context);
  // Done before show(), so the menu does not appear elsewhere and then jump.
  app::centreOnScreen(menu);
  menu.show();
  app::applyBenchmarkSwitches(menu);
  return application.exec();
}
