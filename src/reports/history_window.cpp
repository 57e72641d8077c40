#include "reports/history_window.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <tuple>

#include "data/arabic_collator.h"
#include "data/error_text.h"
#include "data/text_rules.h"
#include "widgets/message_box.h"
#include "widgets/window_caption.h"
#include "widgets/window_fonts.h"

namespace reports {

namespace {

QRect pixels(const TwipRect& r) {
  return QRect(fromTwips(r.left), fromTwips(r.top), fromTwips(r.width), fromTwips(r.height));
}

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The designed faces first; the Arabic UI face wherever they are not installed. Sized as every
// window of the program sizes its fonts (widgets::hostFont: pixels as laid out).
QFont designFont(const QString& family, qreal points, bool bold) {
  QFont font = widgets::hostFont(family, points, bold);
  font.setFamilies({family, QStringLiteral("Noto Sans Arabic UI")});
  return font;
}

void paint(QLabel* label, const QColor& background, const QColor& text) {
  QPalette p = label->palette();
  p.setColor(QPalette::Window, background);
  p.setColor(QPalette::WindowText, text);
  label->setPalette(p);
  label->setAutoFillBackground(true);
}

// White on dark teal, bold Arial, boxed: the look of every header and total caption.
QLabel* headingLabel(QWidget* parent, const std::string& name, const std::string& caption, const QRect& where) {
  auto* label = new widgets::CaptionLabel(qs(caption), parent);
  label->setObjectName(qs(name));
  label->setGeometry(where);
  label->setFont(designFont(QStringLiteral("Arial"), 12, true));
  label->setAlignment(Qt::AlignCenter);
  label->setFrameStyle(QFrame::Box | QFrame::Plain);
  paint(label, QColor(0, 64, 64), Qt::white);
  label->fitToBox();
  return label;
}

// The system's window background and text colours, as the template cells and totals use.
void paintAsWindow(QLabel* label) {
  const QPalette& system = QGuiApplication::palette();
  paint(label, system.color(QPalette::Base), system.color(QPalette::Text));
}

}  // namespace

HistoryWindow::HistoryWindow(data::RegisterKind kind, std::vector<std::string> rosterNames,
                             std::vector<std::string> rosterNumbers, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      layout_(historyLayout(kind)),
      history_(kind, std::move(rosterNames), std::move(rosterNumbers)) {
  report_ = [this](const QString& text) {
    // The text carries a file's path and the engine's words about it: plain text, never markup.
    widgets::MessageBox::show({QMessageBox::Critical, windowTitle(), text, QStringLiteral("ErrorMessage"), this,
                               layoutDirection()});
  };
  buildControls();
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::setProblemReporter(std::function<void(const QString&)> report) { report_ = std::move(report); }

void HistoryWindow::buildControls() {
  setObjectName(qs(layout_.windowName));
  setWindowTitle(qs(layout_.caption));
  setLayoutDirection(Qt::RightToLeft);
  setWindowModality(Qt::ApplicationModal);
  setFixedSize(fromTwips(layout_.clientWidth), fromTwips(layout_.clientHeight));

  // Children are placed from the left edge exactly as designed: Qt does not mirror setGeometry.
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("List1"));
  list_->setGeometry(pixels(layout_.list));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setLayoutDirection(Qt::RightToLeft);
  connect(list_, &QListWidget::currentRowChanged, this, &HistoryWindow::showSelection);
  // A click on the entry already shown rebuilds too (a failed read can be tried again), as the
  // registers' lists run their click handling on every click; a click that changes the entry
  // is handled once, by the change above.
  list_->viewport()->installEventFilter(this);

  auto* heading = new widgets::CaptionLabel(QString::fromUtf8(kListHeadingCaption), this);
  heading->setObjectName(QStringLiteral("Label1_8"));
  heading->setGeometry(pixels(layout_.listHeading));
  heading->setFont(designFont(QStringLiteral("Tahoma"), 14.25, false));
  heading->setAlignment(Qt::AlignCenter);
  paint(heading, QColor(0, 64, 64), Qt::white);
  heading->fitToBox();

  picture_ = new QWidget(this);
  picture_->setObjectName(QStringLiteral("Picture1"));
  picture_->setGeometry(pixels(layout_.grid));
  picture_->setLayoutDirection(Qt::RightToLeft);
  QPalette grey = picture_->palette();
  grey.setColor(QPalette::Window, QColor(192, 192, 192));
  picture_->setPalette(grey);
  picture_->setAutoFillBackground(true);

  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setObjectName(QStringLiteral("VScroll1"));
  scroll_->setGeometry(pixels(layout_.scrollBar));
  scroll_->setRange(0, 0);
  connect(scroll_, &QScrollBar::valueChanged, this, &HistoryWindow::placeRows);

  for (const HistoryColumn& column : layout_.columns) {
    headingLabel(this, column.headerName, column.headerCaption,
                 QRect(fromTwips(column.headerLeft), fromTwips(layout_.headerTop), fromTwips(column.headerWidth),
                       fromTwips(layout_.headerHeight)));
  }
  cells_.resize(layout_.columns.size());
  for (size_t c = 0; c < layout_.columns.size(); ++c) {
    QLabel* tmpl = makeCell(c);
    // The template's design caption is the control's own name; nobody is meant to read it, and
    // it stays hidden until an employee has rows.
    tmpl->setObjectName(qs(layout_.columns[c].cellName + "_0"));
    tmpl->setGeometry(fromTwips(layout_.columns[c].cellLeft), 0, fromTwips(layout_.columns[c].cellWidth),
                      fromTwips(kRowPitch));
    tmpl->setText(qs(layout_.columns[c].cellName));
    tmpl->hide();
    cells_[c].push_back(tmpl);
  }

  for (const HistoryTotal& total : layout_.totals) {
    headingLabel(this, total.captionName, total.caption, pixels(total.captionRect));
    auto* value = new QLabel(QStringLiteral("0"), this);
    value->setTextFormat(Qt::PlainText);
    value->setObjectName(qs(total.valueName));
    value->setGeometry(pixels(total.valueRect));
    value->setFont(designFont(QStringLiteral("MS Sans Serif"), 9.75, false));
    value->setAlignment(Qt::AlignCenter);
    value->setFrameStyle(QFrame::Box | QFrame::Plain);
    paintAsWindow(value);
    totals_.push_back(value);
  }
}

// A copy of the template cell of `column`: same Left, Width, Height, colours, border, alignment
// and font. Its name and Top follow the row it shows.
QLabel* HistoryWindow::makeCell(size_t column) {
  const HistoryColumn& col = layout_.columns[column];
  auto* cell = new QLabel(picture_);
  // A cell shows a stored value: literally, never as markup that could load a file.
  cell->setTextFormat(Qt::PlainText);
  cell->resize(fromTwips(col.cellWidth), fromTwips(kRowPitch));
  cell->setFrameStyle(QFrame::Box | QFrame::Plain);
  cell->setAlignment(col.alignment == CellAlignment::Right ? Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter
                                                           : Qt::AlignCenter);
  paintAsWindow(cell);
  return cell;
}

void HistoryWindow::load(data::StoreOpener& stores, const std::string& schoolPath) {
  schoolPath_ = schoolPath;
  mdb::Result<std::shared_ptr<data::Store>> opened = stores.open(schoolPath);
  if (opened) {
    store_ = *opened;
  } else {
    report_(qs(data::reportedError(opened.status(), schoolPath)));
  }
  // The list is filled in Arabic order here rather than sorted by Qt, whose order follows the
  // machine's locale. Each entry carries its employee's roster position, so that of two
  // namesakes each entry shows its own employee; namesakes keep their roster order.
  const std::vector<std::string>& names = history_.rosterNames();
  const data::ArabicCollator& collator = data::ArabicCollator::instance();
  std::vector<std::tuple<std::string, std::string, size_t>> keyed;
  keyed.reserve(names.size());
  for (size_t p = 0; p < names.size(); ++p) keyed.emplace_back(collator.sortKey(names[p]), names[p], p);
  std::sort(keyed.begin(), keyed.end());
  for (const auto& [key, name, position] : keyed) {
    auto* item = new QListWidgetItem(qs(data::withoutStrayBidiControls(name)));
    item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(position));
    list_->addItem(item);
  }
  if (list_->count() > 0) list_->setCurrentRow(0);
}

void HistoryWindow::centreOn(QWidget* opener) {
  QRect around;
  QSize frame = size();
  if (opener != nullptr) {
    QWidget* top = opener->window();
    around = top->frameGeometry();
    // Not yet shown, this window knows no frame of its own; the opener's, drawn by the same
    // window manager, is the one it will get.
    frame += top->frameGeometry().size() - top->geometry().size();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    around = screen->availableGeometry();
  }
  if (!around.isValid()) return;
  // move() places the frame's top-left corner.
  move(around.x() + (around.width() - frame.width()) / 2, around.y() + (around.height() - frame.height()) / 2);
}

void HistoryWindow::showSelection(int row) {
  QListWidgetItem* item = row >= 0 ? list_->item(row) : nullptr;
  if (item == nullptr) return;
  const QVariant employee = item->data(Qt::UserRole);
  HistoryGrid grid = history_.buildOf(store_.get(), static_cast<size_t>(employee.toULongLong()));
  showRows(grid);
  // Without an open database the load has said so already; anything else is told here.
  if (!grid.skipped.isOk() && store_) {
    report_(qs(data::reportedError(grid.skipped, schoolPath_)));
  }
}

void HistoryWindow::showRows(const HistoryGrid& grid) {
  shown_ = grid;
  for (size_t t = 0; t < totals_.size() && t < shown_.totals.size(); ++t) totals_[t]->setText(qs(shown_.totals[t]));

  const int n = rowCount();
  const int pitch = fromTwips(kRowPitch);
  // Rows wholly in view, one cut at the bottom, and one more cut at the top while the view stands
  // between two rows.
  const int sets = std::min(std::max(n, 1), picture_->height() / pitch + 2);
  for (size_t c = 0; c < cells_.size(); ++c) {
    while (static_cast<int>(cells_[c].size()) > sets) {
      delete cells_[c].back();
      cells_[c].pop_back();
    }
    while (static_cast<int>(cells_[c].size()) < sets) cells_[c].push_back(makeCell(c));
  }

  if (n == 0) {
    // The grid shows no row and the scroll bar keeps its settings.
    for (size_t c = 0; c < cells_.size(); ++c) {
      cells_[c][0]->setObjectName(qs(layout_.columns[c].cellName + "_0"));
      cells_[c][0]->hide();
    }
    return;
  }

  if (shown_.scroll) {
    const QSignalBlocker quiet(scroll_);
    scroll_->setRange(shown_.scroll->minimum, shown_.scroll->maximum);
    scroll_->setSingleStep(shown_.scroll->singleStep);
    scroll_->setPageStep(shown_.scroll->pageStep);
    // Every employee's rows start from the first.
    scroll_->setValue(0);
  }
  placeRows(scroll_->value());
}

void HistoryWindow::placeRows(int scrollValue) {
  // The value counts twips; a whole row is 255 of them and 17 pixels.
  const int offset = fromTwips(scrollValue);
  const int pitch = fromTwips(kRowPitch);
  const int n = rowCount();
  if (n == 0) return;  // the hidden template row stays as it is
  const int first = std::clamp(offset / pitch, 0, n - 1);
  for (size_t c = 0; c < cells_.size(); ++c) {
    const HistoryColumn& col = layout_.columns[c];
    for (size_t k = 0; k < cells_[c].size(); ++k) {
      QLabel* cell = cells_[c][k];
      const int row = first + static_cast<int>(k);
      if (row >= n) {
        // A spare set carries no row's name, so that no name is found twice.
        cell->setObjectName(qs(col.cellName + "_spare"));
        cell->hide();
        continue;
      }
      cell->setObjectName(qs(col.cellName + "_" + std::to_string(row)));
      cell->move(fromTwips(col.cellLeft), pitch * row - offset);
      cell->setText(qs(data::withoutStrayBidiControls(shown_.rows[static_cast<size_t>(row)][c])));
      cell->show();
    }
  }
}

bool HistoryWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* press = static_cast<QMouseEvent*>(event);
      const QModelIndex at = list_->indexAt(press->position().toPoint());
      pressedShownRow_ = at.isValid() && at.row() == list_->currentRow() ? at.row() : -1;
    } else if (event->type() == QEvent::MouseButtonRelease) {
      const auto* release = static_cast<QMouseEvent*>(event);
      const QModelIndex at = list_->indexAt(release->position().toPoint());
      const int pressed = pressedShownRow_;
      pressedShownRow_ = -1;
      if (release->button() == Qt::LeftButton && at.isValid() && at.row() == pressed) showSelection(pressed);
    }
  }
  return QDialog::eventFilter(watched, event);
}

void HistoryWindow::keyPressEvent(QKeyEvent* event) {
  // The close box is the only way out: Escape does not close the window as it would a dialog.
  if (event->key() == Qt::Key_Escape) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace reports
