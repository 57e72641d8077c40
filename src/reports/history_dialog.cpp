#include "reports/history_dialog.h"

#include "reports/history_window.h"
#include "reports/report_actions.h"

namespace reports {

void showHistory(QWidget* opener, data::RegisterKind kind, const std::vector<std::string>& rosterNames,
                 const std::vector<std::string>& rosterNumbers, data::StoreOpener& stores,
                 const std::string& schoolPath) {
  HistoryWindow window(kind, rosterNames, rosterNumbers, opener);
  window.load(stores, schoolPath);
  attachHistoryReports(&window, kind, rosterNames, rosterNumbers, stores, schoolPath);
  window.centreOn(opener);
  // Application-modal: the registers and the main menu take no input until this closes.
  window.exec();
}

}  // namespace reports
