/*
 * Fills a list with checkable rows and turns mouse and keyboard input into one rowClicked signal.
 * The tick lives in the item's check state and the employee in its user data, so queries read the
 * items themselves and no parallel list has to be kept in step. Input handlers let the tick or
 * current row change first and signal afterwards, so a receiver reads the new state.
 */
#include "widgets/window_check_list.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "data/text_rules.h"

namespace widgets {

CheckList::CheckList(QWidget* parent) : QListWidget(parent) {
  setSortingEnabled(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);
}

void CheckList::setNames(const std::vector<std::string>& names, const std::vector<size_t>& employees) {
  // Rebuilt on every keystroke in a date box, so without a repaint per row.
  setUpdatesEnabled(false);
  clear();
  for (size_t i = 0; i < names.size(); ++i) {
    // A control a name leaves open must not reorder the rest of its line.
    auto* item = new QListWidgetItem(QString::fromStdString(data::withoutStrayBidiControls(names[i])));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // An item shows a check box only once it has a check state, so the unticked state is set
    // explicitly.
    item->setCheckState(Qt::Unchecked);
    // employees may be shorter than names; the rows beyond its end carry no employee.
    if (i < employees.size()) item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(employees[i]));
    addItem(item);
  }
  setCurrentRow(-1);
  setUpdatesEnabled(true);
}

std::optional<size_t> CheckList::employeeAt(int row) const {
  const QListWidgetItem* it = item(row);
  if (it == nullptr) return std::nullopt;
  const QVariant employee = it->data(Qt::UserRole);
  // Validity is tested, not the value, so employee 0 is told apart from a row that has none.
  if (!employee.isValid()) return std::nullopt;
  return static_cast<size_t>(employee.toULongLong());
}

// Ticked rows without an employee are left out, so the result can be shorter than the number of
// ticks.
std::vector<size_t> CheckList::tickedEmployees() const {
  std::vector<size_t> out;
  for (int r = 0; r < count(); ++r)
    if (isTicked(r))
      if (auto employee = employeeAt(r)) out.push_back(*employee);
  return out;
}

bool CheckList::isTicked(int row) const {
  const QListWidgetItem* it = item(row);
  return it != nullptr && it->checkState() == Qt::Checked;
}

void CheckList::setTicked(int row, bool ticked) {
  // A row outside the list is ignored. Ticking from code does not emit rowClicked.
  if (QListWidgetItem* it = item(row)) it->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

std::vector<bool> CheckList::ticks() const {
  std::vector<bool> out;
  out.reserve(static_cast<size_t>(count()));
  for (int r = 0; r < count(); ++r) out.push_back(isTicked(r));
  return out;
}

void CheckList::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // Kept until the release, which counts as a click only on the same row; -1 stands for a press on
  // empty space.
  pressedRow_ = index.isValid() ? index.row() : -1;
  QListWidget::mousePressEvent(event);
}

void CheckList::mouseReleaseEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  const int pressed = pressedRow_;
  pressedRow_ = -1;
  // The base class toggles the tick when the release lands on the row's box.
  QListWidget::mouseReleaseEvent(event);
  // Pressing on row 2 and releasing on row 3 is no click, nor is a release of another button.
  if (event->button() != Qt::LeftButton || !index.isValid() || index.row() != pressed) return;
  if (currentRow() != index.row()) setCurrentRow(index.row());
  Q_EMIT rowClicked(index.row());
}

void CheckList::keyPressEvent(QKeyEvent* event) {
  // Space is handled here and kept from the base class, which could toggle the tick again. It is
  // accepted even when no row is current.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    const int row = currentRow();
    if (row >= 0) {
      setTicked(row, !isTicked(row));
      Q_EMIT rowClicked(row);
    }
    event->accept();
    return;
  }
  const int before = currentRow();
  QListWidget::keyPressEvent(event);
  // Comparing the row before and after covers whichever key moved it; Down on the last row changes
  // nothing and emits nothing.
  if (currentRow() != before && currentRow() >= 0) Q_EMIT rowClicked(currentRow());
}

}  // namespace widgets
