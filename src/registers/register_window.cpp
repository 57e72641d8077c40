#include "registers/register_window.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "data/error_text.h"
#include "data/text_rules.h"
#include "registers/register_layout.h"
#include "widgets/message_box.h"
#include "widgets/window_artwork.h"
#include "widgets/window_buttons.h"
#include "widgets/window_caption.h"
#include "widgets/window_check_list.h"
#include "widgets/window_digit_box.h"
#include "widgets/window_fonts.h"
#include "widgets/window_geometry.h"
#include "widgets/window_select_box.h"

namespace registers {

using namespace widgets;

namespace {

const QColor kWindowGrey(192, 192, 192);
const QColor kCaptionTeal(0, 64, 64);

enum class CaptionStyle { Header, Chooser, Boxed };

// A caption Label1(i): centred white text on dark teal.
QLabel* makeCaption(QWidget* parent, int index, const QString& text, CaptionStyle style) {
  auto* label = new CaptionLabel(text, parent);
  label->setObjectName(QStringLiteral("Label1_%1").arg(index));
  label->setAlignment(Qt::AlignCenter);
  label->setAutoFillBackground(true);
  QPalette pal = label->palette();
  pal.setColor(QPalette::Window, kCaptionTeal);
  pal.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(pal);
  switch (style) {
    case CaptionStyle::Header: label->setFont(hostFont(QStringLiteral("Tahoma"), 14.25, false)); break;
    case CaptionStyle::Chooser: label->setFont(hostFont(QStringLiteral("Arial"), 12, true)); break;
    case CaptionStyle::Boxed:
      label->setFont(hostFont(QStringLiteral("Arial"), 12, true));
      label->setFrameStyle(QFrame::Box | QFrame::Plain);
      label->setLineWidth(1);
      break;
  }
  return label;
}

// A counter Label2(i): centred text in the window-text colour on the window background, boxed.
QLabel* makeCounter(QWidget* parent, int index) {
  auto* label = new QLabel(QStringLiteral("0"), parent);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QStringLiteral("Label2_%1").arg(index));
  label->setAlignment(Qt::AlignCenter);
  label->setAutoFillBackground(true);
  label->setFrameStyle(QFrame::Box | QFrame::Plain);
  label->setBackgroundRole(QPalette::Base);
  label->setForegroundRole(QPalette::Text);
  return label;
}

DigitBox* makeDigitBox(QWidget* parent, const QString& name, const QString& text, int maxLength) {
  auto* box = new DigitBox(maxLength, parent);
  box->setObjectName(name);
  box->setAlignment(Qt::AlignCenter);
  box->setText(text);
  return box;
}

QListWidget* makeHiddenList(QWidget* parent, const QString& name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setSortingEnabled(false);
  list->hide();
  return list;
}

QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

RegisterWindow::RegisterWindow(data::RegisterKind kind, RegisterWindowContext context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      kind_(kind),
      context_(std::move(context)),
      session_(kind, *context_.stores, *context_.activeSchool, data::SchoolFiles(context_.folder)) {
  const data::RegisterTraits& traits = data::traitsOf(kind_);
  setObjectName(QString::fromUtf8(traits.windowName));
  setWindowTitle(qs(traits.caption));
  setLayoutDirection(Qt::RightToLeft);
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(fromTwips(9615), fromTwips(5490));
  setFont(defaultControlFont());
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kWindowGrey);
  setPalette(pal);
  setAutoFillBackground(true);

  buildControls();
  placeControls();
  for (QLabel* caption : label1_)
    if (auto* fitted = qobject_cast<CaptionLabel*>(caption)) fitted->fitToBox();
  connectControls();
  if (context_.addReportActions) {
    context_.addReportActions(this, [this] {
      const DateBoxes boxes = dateBoxes();
      auto number = [](const std::string& box) { return static_cast<int>(data::leadingNumber(box)); };
      return data::RegisterDay{kind_, session_.schoolPath(),
                               data::HijriDate{number(boxes.day), number(boxes.month), number(boxes.year)}};
    });
  }
}

RegisterWindow::~RegisterWindow() = default;

void RegisterWindow::buildControls() {
  const data::RegisterTraits& traits = data::traitsOf(kind_);
  const bool lateness = kind_ == data::RegisterKind::Lateness;

  // Created first so that it lies beneath every other control.
  image1_ = new QLabel(this);
  image1_->setObjectName(QStringLiteral("Image1"));
  image1_->setScaledContents(true);
  image1_->setPixmap(ornamentalBackdrop(twipsRect(0, 0, 9615, 5535).size(), registerBackdropColours()));

  combo1_ = new QComboBox(this);
  combo1_->setObjectName(QStringLiteral("Combo1"));
  combo1_->setEditable(true);
  combo1_->setInsertPolicy(QComboBox::NoInsert);
  // Typing into the chooser runs nothing and is never rewritten: no completion from the list.
  combo1_->setCompleter(nullptr);
  combo1_->setEditText(QStringLiteral("Combo1"));
  list1_ = makeHiddenList(this, QStringLiteral("List1"));

  label1_[14] = makeCaption(this, 14, qs("المدرسة"), CaptionStyle::Chooser);
  day_ = makeDigitBox(this, QStringLiteral("Text1_0"), QStringLiteral("Text1"), 2);
  month_ = makeDigitBox(this, QStringLiteral("Text1_1"), QStringLiteral("Text1"), 2);
  year_ = makeDigitBox(this, QStringLiteral("Text1_2"), QStringLiteral("Text1"), 4);
  label1_[2] = makeCaption(this, 2, qs("التاريخ"), CaptionStyle::Boxed);

  list4_ = makeHiddenList(this, QStringLiteral("List4"));
  list5_ = makeHiddenList(this, QStringLiteral("List5"));

  label1_[8] = makeCaption(this, 8, qs("الحضور"), CaptionStyle::Header);
  list2_ = new CheckList(this);
  list2_->setObjectName(QStringLiteral("List2"));
  label1_[0] = makeCaption(this, 0, qs("التفاصيل"), CaptionStyle::Header);
  label1_[9] = makeCaption(this, 9, qs(traits.recordedCaption), CaptionStyle::Header);
  list3_ = new CheckList(this);
  list3_->setObjectName(QStringLiteral("List3"));

  combo2_ = new QComboBox(this);
  combo2_->setObjectName(QStringLiteral("Combo2"));
  for (const char* choice : traits.choices) combo2_->addItem(qs(choice));
  combo2_->setCurrentIndex(-1);

  text2_ = new SelectBox(this);
  text2_->setObjectName(QStringLiteral("Text2"));
  text2_->setMaxLength(50);
  text2_->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);

  label1_[1] = makeCaption(this, 1, lateness ? qs("النوع") : qs("بعذر"), CaptionStyle::Boxed);
  if (lateness) {
    hours_ = makeDigitBox(this, QStringLiteral("Text3_1"), QStringLiteral("00"), 2);
    minutes_ = makeDigitBox(this, QStringLiteral("Text3_0"), QStringLiteral("00"), 2);
    label1_[4] = makeCaption(this, 4, qs("المدة"), CaptionStyle::Boxed);
    label1_[3] = makeCaption(this, 3, qs("السبب"), CaptionStyle::Boxed);
    label1_[7] = makeCaption(this, 7, qs("عدد الحضور"), CaptionStyle::Boxed);
  } else {
    label1_[4] = makeCaption(this, 4, qs("عدد الحضور"), CaptionStyle::Boxed);
    label1_[3] = makeCaption(this, 3, qs("ملاحظات"), CaptionStyle::Boxed);
  }
  label1_[5] = makeCaption(this, 5, qs("عدد الغياب"), CaptionStyle::Boxed);
  label1_[6] = makeCaption(this, 6, qs("نسبة الغياب"), CaptionStyle::Boxed);
  for (int i = 0; i < 3; ++i) counters_[i] = makeCounter(this, i);

  const char* commandCaptions[4] = {traits.addCaption, "خروج", "تفاصيل", "إضافة المحدد إلى الحضور"};
  for (int i = 0; i < 4; ++i) {
    command_[i] = new QPushButton(qs(commandCaptions[i]), this);
    command_[i]->setObjectName(QStringLiteral("Command%1").arg(i + 1));
    command_[i]->setAutoDefault(false);
    pressOnEnter(command_[i]);
  }

  // Tab order follows the operator's road through the form: school, date, names, entry, buttons.
  QList<QWidget*> order{combo1_, day_, month_, year_, list2_, combo2_};
  if (lateness) order << hours_ << minutes_;
  order << text2_ << list3_ << command_[0] << command_[1] << command_[2] << command_[3];
  for (int i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

void RegisterWindow::placeControls() {
  // Every control by its designer name, at the place the layout table gives for this window.
  for (const RegisterControlPlace& row : registerLayout()) {
    const TwipPlace& place = kind_ == data::RegisterKind::Lateness ? row.lateness : row.absence;
    if (!place.present()) continue;
    if (auto* control = findChild<QWidget*>(QString::fromLatin1(row.name), Qt::FindDirectChildrenOnly))
      control->setGeometry(twipsRect(place.left, place.top, place.width, place.height));
  }
}

void RegisterWindow::connectControls() {
  // Only a choice from the list runs the school selection; typing into the chooser runs nothing.
  connect(combo1_, &QComboBox::activated, this, [this](int index) { selectSchool(index); });
  // Qt's editable combo box would choose the entry whose name was typed when Enter is pressed,
  // and, when the typed text matches an entry and the box loses the focus, make that entry
  // current and report it as activated. Both are cut off here.
  combo1_->lineEdit()->installEventFilter(this);
  QObject::disconnect(combo1_->lineEdit(), &QLineEdit::editingFinished, combo1_, nullptr);
  // The wheel turns a chooser only when the operator has put the focus there.
  for (QComboBox* box : {combo1_, combo2_}) {
    box->setFocusPolicy(Qt::StrongFocus);
    box->installEventFilter(this);
  }
  for (DigitBox* box : {day_, month_, year_}) connect(box, &QLineEdit::textChanged, this, [this] { dateChanged(); });
  connect(command_[0], &QPushButton::clicked, this, [this] { addTicked(); });
  connect(command_[1], &QPushButton::clicked, this, [this] { close(); });
  connect(command_[2], &QPushButton::clicked, this, [this] { openHistory(); });
  connect(command_[3], &QPushButton::clicked, this, [this] { removeTicked(); });
  connect(list3_, &CheckList::rowClicked, this, [this](int row) { showDetails(row); });
}

bool RegisterWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == combo1_->lineEdit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  }
  if ((watched == combo1_ || watched == combo2_) && event->type() == QEvent::Wheel &&
      !static_cast<QWidget*>(watched)->hasFocus()) {
    event->ignore();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool RegisterWindow::load() {
  loading_ = true;
  loadErrorShown_ = false;
  mdb::Result<LoadOutcome> loaded = session_.load();
  if (!loaded) {
    reportError(loaded.status(), data::SchoolFiles(context_.folder).registryPath());
  } else if (loaded->registryMissing) {
    // A box of its own: the program ends when it is closed, with no window behind it.
    MessageBox::show({QMessageBox::Critical, qs(data::kMissingRegistryTitle), qs(data::kMissingRegistryMessage),
                      QStringLiteral("MissingRegistryMessage"), nullptr, Qt::RightToLeft});
    loading_ = false;
    if (context_.endProgram) context_.endProgram();
    return false;
  } else if (loaded->singleSchool) {
    combo1_->hide();
    label1_[14]->hide();
  } else {
    for (size_t i = 0; i < loaded->schoolNames.size(); ++i) {
      combo1_->addItem(QString::fromStdString(data::withoutStrayBidiControls(loaded->schoolNames[i])));
      const auto& codes = session_.schoolCodes();
      list1_->addItem(i < codes.size() ? QString::fromStdString(codes[i]) : QString());
    }
    if (combo1_->count() > 0) {
      // Making the first entry current in code runs the school selection, as a click does.
      combo1_->setCurrentIndex(0);
      selectSchool(0);
    }
  }

  // Each write changes a box and so refreshes the roster, for the day, then the month, the year.
  mdb::Result<data::HijriDate> today = data::todayHijri(context_.clock);
  if (today) {
    day_->setText(QString::number(today->day));
    month_->setText(QString::number(today->month));
    year_->setText(QString::number(today->year));
  } else {
    reportError(today.status(), std::string());
  }
  combo2_->setCurrentIndex(0);
  refreshRoster();
  loading_ = false;
  return true;
}

DateBoxes RegisterWindow::dateBoxes() const {
  return {day_->text().toStdString(), month_->text().toStdString(), year_->text().toStdString()};
}

void RegisterWindow::showRoster(const RosterView& view) {
  const Roster& roster = session_.roster();
  auto texts = [](const std::vector<std::string>& strings) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(strings.size()));
    for (const std::string& s : strings) out.append(QString::fromStdString(s));
    return out;
  };
  // The hidden roster is the same on most refreshes (a date typed, not a school chosen); refilling
  // it would only cost time on every keystroke, so it is refilled when it differs.
  if (shownNumbers_ != roster.numbers || shownNames_ != roster.names) {
    list4_->clear();
    list4_->addItems(texts(roster.numbers));
    list5_->clear();
    list5_->addItems(texts(roster.names));
    shownNumbers_ = roster.numbers;
    shownNames_ = roster.names;
  }
  list2_->setNames(view.present, view.presentEmployees);
  list3_->setNames(view.recorded, view.recordedEmployees);
  counters_[0]->setText(QString::fromStdString(view.presentCount));
  counters_[1]->setText(QString::fromStdString(view.recordedCount));
  counters_[2]->setText(QString::fromStdString(view.ratio));
}

void RegisterWindow::refreshRoster() {
  mdb::Result<RosterView> view = session_.refresh(dateBoxes());
  showRoster(view ? *view : RosterView{});
  if (!view) reportError(view.status(), session_.schoolPath());
}

void RegisterWindow::selectSchool(int index) {
  if (index < 0) return;
  mdb::Result<RosterView> view = session_.selectSchool(static_cast<size_t>(index), dateBoxes());
  showRoster(view ? *view : RosterView{});
  if (!view) reportError(view.status(), session_.schoolPath());
}

void RegisterWindow::dateChanged() { refreshRoster(); }

void RegisterWindow::addTicked() {
  // Each row acts on the employee it stands for, so that of two namesakes the ticked one is meant.
  const std::vector<size_t> ticked = list2_->tickedEmployees();
  EntryInput input;
  input.choiceIndex = combo2_->currentIndex();
  input.text = text2_->text().toStdString();
  if (hours_ != nullptr) {
    input.hoursBox = hours_->text().toStdString();
    input.minutesBox = minutes_->text().toStdString();
  }
  mdb::Result<AddOutcome> added = session_.addEmployees(ticked, dateBoxes(), input);
  if (!added) {
    // Nothing of the click was written; the lists keep their ticks so the operator can retry.
    reportError(added.status(), session_.schoolPath());
    return;
  }
  if (hours_ != nullptr) {
    hours_->setText(QString::fromStdString(added->hoursBox));
    minutes_->setText(QString::fromStdString(added->minutesBox));
  }
  // On a failed refresh the view is empty: no tick stays that the next click would ignore.
  showRoster(added->view);
  if (!added->refreshFailed.isOk()) reportSavedButNotShown(added->refreshFailed);
}

void RegisterWindow::removeTicked() {
  const std::vector<size_t> ticked = list3_->tickedEmployees();
  mdb::Result<RemoveOutcome> removed = session_.removeEmployees(ticked, dateBoxes());
  if (!removed) {
    reportError(removed.status(), session_.schoolPath());
    return;
  }
  showRoster(removed->view);
  if (!removed->refreshFailed.isOk()) reportSavedButNotShown(removed->refreshFailed);
}

void RegisterWindow::showDetails(int row) {
  const std::optional<size_t> employee = list3_->employeeAt(row);
  if (!employee) return;
  DetailsView details = session_.detailsOf(*employee, dateBoxes());
  if (details.minutesBox && minutes_ != nullptr) minutes_->setText(QString::fromStdString(*details.minutesBox));
  if (details.hoursBox && hours_ != nullptr) hours_->setText(QString::fromStdString(*details.hoursBox));
  text2_->setText(QString::fromStdString(details.text));
  if (details.choice.kind == ChoiceChange::Kind::Select) combo2_->setCurrentIndex(details.choice.index);
}

void RegisterWindow::openHistory() {
  if (!context_.showHistory) return;
  const Roster& roster = session_.roster();
  context_.showHistory(this, kind_, roster.names, roster.numbers, *context_.stores, session_.schoolPath());
}

void RegisterWindow::reportSavedButNotShown(const mdb::Status& status) {
  std::string text = status.message();
  const std::string& file = session_.schoolPath();
  if (!file.empty() && text.find(file) == std::string::npos) text += "\n" + file;
  MessageBox::show({QMessageBox::Critical, qs("خطأ"),
                    qs("حُفظت السجلات في الملف، لكن تعذرت قراءة القائمة بعدها، فأُفرغت القوائم. "
                       "اكتب التاريخ أو اختر المدرسة من جديد لعرضها:") +
                        QLatin1Char('\n') + QString::fromStdString(text),
                    QStringLiteral("SavedButNotShownMessage"), this, layoutDirection()});
}

void RegisterWindow::reportError(const mdb::Status& status, const std::string& file) {
  // A load meets one failure at every step after it (the school choice, each date box, the
  // closing refresh); the operator is told once.
  if (loading_) {
    if (loadErrorShown_) return;
    loadErrorShown_ = true;
  }
  // The text names a file and repeats the engine's words: plain text, never markup.
  MessageBox::show({QMessageBox::Critical, qs("خطأ"), QString::fromStdString(data::reportedError(status, file)),
                    QStringLiteral("ErrorMessage"), this, layoutDirection()});
}

}  // namespace registers
