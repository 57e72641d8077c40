// The daily register window, one class for both kinds: Form3 (lateness) and Form5 (absence).
//
// The window is thin. It reads its controls, hands them to the register logic, and shows what the
// logic returns; every rule about rows, serials, names and dates lives in the logic, which is
// tested without a screen. What stays here is what only a window can do: the layout, the key
// filters of the boxes, the order in which the load sequence touches the controls, and the
// message box that turns an error into words for the operator.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/register_kind.h"
#include "registers/register_session.h"
#include "registers/register_types.h"
#include "registers/register_window_context.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace widgets {
class CheckList;
class DigitBox;
class SelectBox;
}  // namespace widgets

namespace registers {

using widgets::CheckList;
using widgets::DigitBox;
using widgets::SelectBox;

class RegisterWindow : public QWidget {
  Q_OBJECT
 public:
  RegisterWindow(data::RegisterKind kind, RegisterWindowContext context, QWidget* parent = nullptr);
  ~RegisterWindow() override;

  data::RegisterKind kind() const { return kind_; }

  // The load sequence. Returns false when the registry file is missing: the operator has been
  // told, the program is being ended, and the window must not be shown.
  bool load();

  // The roster refresh: rebuilds the roster, both lists and the counters for the date on screen.
  void refreshRoster();

  const RegisterSession& session() const { return session_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void placeControls();
  void connectControls();

  void selectSchool(int index);
  void dateChanged();
  void addTicked();
  void removeTicked();
  void showDetails(int row);
  void openHistory();

  // One Arabic message box naming the file and the problem; the program goes on.
  void reportError(const mdb::Status& status, const std::string& file);
  // The click's rows landed but the roster could not be read afterwards.
  void reportSavedButNotShown(const mdb::Status& status);

  DateBoxes dateBoxes() const;
  void showRoster(const RosterView& view);

  data::RegisterKind kind_;
  RegisterWindowContext context_;
  RegisterSession session_;
  // While loading, one failure would otherwise be reported once per step that meets it.
  bool loading_ = false;
  bool loadErrorShown_ = false;
  std::vector<std::string> shownNumbers_;  // what List4 and List5 hold
  std::vector<std::string> shownNames_;

  QLabel* image1_ = nullptr;
  QComboBox* combo1_ = nullptr;
  QListWidget* list1_ = nullptr;
  DigitBox* day_ = nullptr;    // Text1(0)
  DigitBox* month_ = nullptr;  // Text1(1)
  DigitBox* year_ = nullptr;   // Text1(2)
  QListWidget* list4_ = nullptr;
  QListWidget* list5_ = nullptr;
  CheckList* list2_ = nullptr;
  CheckList* list3_ = nullptr;
  QComboBox* combo2_ = nullptr;
  SelectBox* text2_ = nullptr;
  DigitBox* minutes_ = nullptr;   // Text3(0), lateness only
  DigitBox* hours_ = nullptr;     // Text3(1), lateness only
  QLabel* counters_[3] = {};      // Label2(0..2)
  QPushButton* command_[4] = {};  // Command1..4
  QLabel* label1_[15] = {};       // Label1(i), where the kind has it
};

}  // namespace registers
