// The history window of one register: Form4 over em_takhir, Form6 over em_gheyab.
//
// A thin window: it lays out its controls as designed, hands a clicked name to EmployeeHistory and
// copies the grid it gets back into rows of cells made from the template row.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "data/register_kind.h"
#include "data/store.h"
#include "reports/employee_history.h"
#include "reports/history_layout.h"

class QLabel;
class QListWidget;
class QScrollBar;
class QWidget;

namespace reports {

class HistoryWindow : public QDialog {
  Q_OBJECT

 public:
  HistoryWindow(data::RegisterKind kind, std::vector<std::string> rosterNames,
                std::vector<std::string> rosterNumbers, QWidget* parent = nullptr);
  ~HistoryWindow() override;

  // Where a failure the operator should know of is told; a critical message box unless replaced.
  void setProblemReporter(std::function<void(const QString&)> report);

  // The window's load: opens the school database first, so that selecting the first name in the
  // list shows that employee's history at once; then lists the roster's names and selects the
  // first. A database that cannot be opened is reported, and the window still lists the names.
  void load(data::StoreOpener& stores, const std::string& schoolPath);

  // Places the window centred on `opener`, or on its screen when there is none.
  void centreOn(QWidget* opener);

  // Rows shown at present (the members of each cell array in use).
  int rowCount() const { return shownRows_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buildControls();
  void showSelection(int row);
  void showRows(const HistoryGrid& grid);
  void followScrollBar(int value);
  QLabel* makeCell(size_t column, int member);

  data::RegisterKind kind_;
  const HistoryLayout& layout_;
  EmployeeHistory history_;
  std::shared_ptr<data::Store> store_;
  std::string schoolPath_;
  std::function<void(const QString&)> report_;

  QListWidget* list_ = nullptr;
  QWidget* picture_ = nullptr;  // Picture1: grey, clips the rows
  QWidget* rows_ = nullptr;     // holds every row; moved up by the scroll bar's value
  QScrollBar* scroll_ = nullptr;
  std::vector<std::vector<QLabel*>> cells_;  // [column][member]; member 0 is the template row
  std::vector<QLabel*> totals_;              // Label8_0 ...
  int shownRows_ = 0;
};

}  // namespace reports
