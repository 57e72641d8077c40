// A list with a check box on every row, where the tick is the row's selected state.
//
// This is how the host toolkit's check-box list behaved and how the registers read it: clicking a
// row's box or pressing Space toggles its tick; clicking the name only makes the row current. Any
// click on a row, and any keyboard move to another row, runs the list's click handling
// (rowClicked), also when the click toggled the tick. Rows stay in the order they are given: the
// register logic sorts names with the Arabic collator so every machine shows one order.
#pragma once

#include <QListWidget>
#include <optional>
#include <string>
#include <vector>

namespace widgets {

class CheckList : public QListWidget {
  Q_OBJECT
 public:
  explicit CheckList(QWidget* parent = nullptr);

  // Replaces every row; no row is ticked afterwards and none is current. `employees`, when
  // given, is the employee each row stands for (kept in Qt::UserRole), so that two namesakes are
  // two rows that each act on their own employee.
  void setNames(const std::vector<std::string>& names, const std::vector<size_t>& employees = {});

  // The employee a row stands for; unset when the row carries none.
  std::optional<size_t> employeeAt(int row) const;
  // The employees of the ticked rows, in row order.
  std::vector<size_t> tickedEmployees() const;

  bool isTicked(int row) const;
  void setTicked(int row, bool ticked);
  std::vector<bool> ticks() const;

 Q_SIGNALS:
  void rowClicked(int row);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int pressedRow_ = -1;
};

}  // namespace widgets
