/*
 * Builds the menu at fixed places and keeps one weak pointer for each kind of register. A button
 * click goes to showRegister(), which brings a living register forward or makes, loads and shows a
 * new one. The registers have no parent, so the destructor deletes them. Closing the menu goes
 * through closeEvent() to the context's endProgram callback.
 */
#include "app/main_menu.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "app/app_icon.h"
#include "widgets/window_artwork.h"
#include "widgets/window_buttons.h"
#include "widgets/window_fonts.h"
#include "widgets/window_geometry.h"

namespace app {

using widgets::twipsRect;

QString menuCaption() { return QString::fromUtf8("سجل تأخر الموظفين وغيابهم - من إعداد فريق البرنامج"); }

MainMenu::MainMenu(registers::RegisterWindowContext context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      context_(std::move(context)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(menuCaption());
  setWindowIcon(twoPeopleIcon());
  setLayoutDirection(Qt::RightToLeft);
  setFixedSize(widgets::fromTwips(6690), widgets::fromTwips(3930));

  // The picture is wider and higher than the client area; the window's edge cuts it off.
  auto* image = new QLabel(this);
  image->setObjectName(QStringLiteral("Image1"));
  image->setScaledContents(true);
  image->setPixmap(widgets::ornamentalBackdrop(QSize(449, 267),
                                                 {QColor(46, 110, 70), QColor(214, 178, 92), QColor(222, 240, 214)}));
  image->setGeometry(twipsRect(0, 0, 6735, 3975));

  const QFont buttonFont = widgets::hostFont(QStringLiteral("Arial"), 15.75, true);
  struct ButtonPlace {
    const char* caption;
    int left, top;
  };
  // The index ties everything together: entry 0 becomes Command1 and opens absence, 1 becomes
  // Command2 and opens lateness, 2 becomes Command3 and closes. Reordering the entries means
  // changing the connections below too. setGeometry() is not mirrored in a right-to-left window,
  // so the entry at 3600 stands to the right of the one at 600.
  const ButtonPlace places[3] = {{"الغياب", 3600, 1320}, {"التأخير", 600, 1320}, {"خروج", 2040, 2400}};
  QPushButton* buttons[3];
  for (int i = 0; i < 3; ++i) {
    buttons[i] = new QPushButton(QString::fromUtf8(places[i].caption), this);
    buttons[i]->setObjectName(QStringLiteral("Command%1").arg(i + 1));
    buttons[i]->setFont(buttonFont);
    buttons[i]->setAutoDefault(false);
    widgets::pressOnEnter(buttons[i]);
    buttons[i]->setGeometry(twipsRect(places[i].left, places[i].top, 2535, 735));
  }
  setTabOrder(buttons[0], buttons[1]);
  setTabOrder(buttons[1], buttons[2]);
  buttons[0]->setFocus();

  connect(buttons[0], &QPushButton::clicked, this, [this] { showRegister(data::RegisterKind::Absence); });
  connect(buttons[1], &QPushButton::clicked, this, [this] { showRegister(data::RegisterKind::Lateness); });
  connect(buttons[2], &QPushButton::clicked, this, [this] { close(); });
}

// A QPointer is null once its window has been destroyed, and deleting null does nothing, so
// registers already gone need no check.
MainMenu::~MainMenu() {
  // The registers have no owner window, so the menu takes them with it.
  delete lateness_.data();
  delete absence_.data();
}

// Returns a reference so that showRegister() can store a new window in the member itself.
QPointer<registers::RegisterWindow>& MainMenu::slot(data::RegisterKind kind) {
  return kind == data::RegisterKind::Lateness ? lateness_ : absence_;
}

registers::RegisterWindow* MainMenu::openRegister(data::RegisterKind kind) const {
  return kind == data::RegisterKind::Lateness ? lateness_.data() : absence_.data();
}

void MainMenu::showRegister(data::RegisterKind kind) {
  QPointer<registers::RegisterWindow>& window = slot(kind);
  if (window) {
    window->show();
    window->raise();
    window->activateWindow();
    return;
  }
  auto* fresh = new registers::RegisterWindow(kind, context_);
  // Loaded before it is stored or shown: after a failure the slot stays null, openRegister()
  // reports nothing open, and a later call starts afresh.
  if (!fresh->load()) {
    // The registry is missing: the operator was told and the program is ending.
    delete fresh;
    return;
  }
  window = fresh;
  // Centred where the menu stands, the nearest thing to an owner an unowned window has.
  QRect frame = fresh->frameGeometry();
  frame.moveCenter(frameGeometry().center());
  fresh->move(frame.topLeft());
  fresh->show();
  fresh->raise();
  fresh->activateWindow();
}

void MainMenu::closeEvent(QCloseEvent* event) {
  event->accept();
  // An empty callback is allowed; the menu then simply closes.
  if (context_.endProgram) context_.endProgram();
}

}  // namespace app
