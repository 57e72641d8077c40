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
  HistoryWindow(data::RegisterKind kind, std::vector<std::string> rosterNames, std::vector<std::string> rosterNumbers,
                QWidget* parent = nullptr);
  ~HistoryWindow() override;

  // Where a failure the operator should know of is told; a critical message box unless replaced.
  void setProblemReporter(std::function<void(const QString&)> report);

  // The window's load: opens the school database first, so that selecting the first name in the
  // list shows that employee's history at once; then lists the roster's names and selects the
  // first. A database that cannot be opened is reported, and the window still lists the names.
  void load(data::StoreOpener& stores, const std::string& schoolPath);

  // Places the window centred on `opener`, or on its screen when there is none.
  void centreOn(QWidget* opener);

  // Rows of the employee shown at present, in view or not.
  int rowCount() const { return static_cast<int>(shown_.rows.size()); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void showSelection(int row);
  void showRows(const HistoryGrid& grid);
  void placeRows(int scrollValue);
  QLabel* makeCell(size_t column);

  const HistoryLayout& layout_;
  EmployeeHistory history_;
  std::shared_ptr<data::Store> store_;
  std::string schoolPath_;
  std::function<void(const QString&)> report_;

  QListWidget* list_ = nullptr;
  QWidget* picture_ = nullptr;  // Picture1: grey, clips the rows
  QScrollBar* scroll_ = nullptr;
  // Cells exist only for the grid rows that can be in view at once, at most 18: scrolling moves
  // them and gives them the texts of the rows that come into view. A row's cells are named after
  // the row they show (Label2_0 ... Label2_299), so row i is found by the designer name of its
  // member i. The first set, on an employee without rows, is the hidden template row.
  std::vector<std::vector<QLabel*>> cells_;  // [column][set]
  std::vector<QLabel*> totals_;              // Label8_0 ...
  HistoryGrid shown_;
  int pressedShownRow_ = -1;  // the entry already shown, when a press landed on it
};

}  // namespace reports
