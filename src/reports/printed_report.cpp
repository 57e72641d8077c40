/*
 * Turns a list of blocks into pages of placed items, then draws those items with QPainter. The
 * setters and add calls cut long texts to size, store the block and mark the layout stale. The
 * next call that needs pages runs layout(), which gives a block or a table row its page, top and
 * height. paintPage() draws from those places; paint(), pdf() and pageImage() lead to it and
 * differ in the device and the scale. Drawing relies on the heights measured earlier, so a font,
 * width or padding changed on one side must change on the other.
 */
#include "reports/printed_report.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <optional>

#include "data/text_rules.h"
#include "reports/report_file.h"

namespace reports {

namespace {

constexpr double kMarginSide = 150;
constexpr double kMarginTop = 120;
// The footer's box runs from 2830 to 2890 and the body ends at 2780, which leaves 50 units clear
// between them.
constexpr double kFooterTop = PrintedReport::kPageHeight - 140;
constexpr double kBodyBottom = PrintedReport::kPageHeight - 190;
constexpr double kBodyLeft = kMarginSide;
// 2100 less 150 on each side: a body 1800 wide, from 150 to 1950.
constexpr double kBodyWidth = PrintedReport::kPageWidth - 2 * kMarginSide;
constexpr double kCellPadding = 12;
constexpr double kBlockGap = 40;
constexpr int kTitleSize = 52;
constexpr int kLineSize = 38;
constexpr int kCellSize = 34;
constexpr int kFooterSize = 32;

const QColor kTeal(0, 64, 64);

// The direction is set rather than left to the text, so a line that begins with a digit or a Latin
// letter is still laid out right to left.
QTextOption rtl(Qt::Alignment alignment, bool wrap = true) {
  QTextOption option(alignment);
  option.setTextDirection(Qt::RightToLeft);
  option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  return option;
}

// In a right-to-left layout Qt mirrors AlignRight to the left edge; AlignAbsolute keeps it on the
// right.
const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
const Qt::Alignment kCentre = Qt::AlignCenter;

// The lines of a text laid out as drawText lays it out (at word boundaries, or anywhere in a word
// longer than the line), and their height.
struct TextLines {
  int count = 1;
  double height = 0;
};

TextLines layOut(const QFont& font, const QString& text, double width) {
  // Most cells hold one short line; only a text wider than its cell is laid out line by line.
  const QFontMetricsF metrics(font);
  // A line break rules out the short way, since one advance width says nothing of a second line.
  if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width) return {1, metrics.height()};
  QString lines = text;
  // QTextLayout breaks a line at U+2028, not at a newline character.
  lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(lines, font);
  layout.setTextOption(rtl(kRight));
  TextLines out{0, 0};
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    ++out.count;
    out.height += line.height();
  }
  layout.endLayout();
  // At least one line, and at least the font's own height, is reported, so a caller never gets a
  // box too low for a line of text.
  out.count = std::max(out.count, 1);
  out.height = std::max(out.height, metrics.height());
  return out;
}

double textHeight(const QFont& font, const QString& text, double width) { return layOut(font, text, width).height; }

// A stored value can be any length (a Memo name of ten thousand letters): past `maxLines` lines
// the text is cut and ends with a mark the reader sees, so one value never pushes the table, the
// totals or the signature lines off the paper.
QString cutToFit(const QFont& font, const QString& text, double width, int maxLines) {
  // A text that fits comes back untouched, without a mark. Past this test the full length is known
  // not to fit.
  if (layOut(font, text, width).count <= maxLines) return text;
  auto prefix = [&](qsizetype n) { return cutWithMark(text, n); };
  // Binary search for the longest prefix that fits together with its mark, so the mark itself
  // never adds a line too many. Lengths above hi have been ruled out; lo is the longest found to
  // fit, or 0, which leaves the mark alone.
  qsizetype lo = 0, hi = text.size();
  while (lo < hi) {
    // Rounded up so that the range shrinks at each step: with lo 4 and hi 5, mid is 5. Rounded
    // down it would be 4, and a fit would set lo to 4 again without end.
    const qsizetype mid = (lo + hi + 1) / 2;
    if (layOut(font, prefix(mid), width).count <= maxLines) lo = mid;
    else hi = mid - 1;
  }
  return prefix(lo);
}

// The most a heading line, a paragraph and a table cell may take, in lines of their own font:
// with the heading's five lines, a page always has room for the rows, totals and signatures.
constexpr int kHeadingLines = 2;
constexpr int kParagraphLines = 6;
constexpr int kCellLines = 12;

}  // namespace

QString cutWithMark(const QString& text, qsizetype units) {
  if (units >= text.size()) return text;
  qsizetype n = std::max<qsizetype>(units, 0);
  // A high surrogate left at the end would be half a letter, so the cut moves back by one unit.
  if (n > 0 && text[n - 1].isHighSurrogate()) --n;
  return text.left(n) + QStringLiteral(" …");
}

QString directed(const QString& value) {
  // Qt 6.4 lays out the isolates (U+2066..U+2069) as plain neutrals, so the older embeddings
  // carry the direction of the value's first strong letter; a value with none ("1447-1448")
  // reads left to right. A control the value leaves unpaired would end that embedding early or
  // reach past it (an override never closed reverses the labels after it), so it is left out.
  const QString text = QString::fromStdString(data::withoutStrayBidiControls(value.toStdString()));
  QChar open(0x202A);  // left-to-right embedding
  for (QChar c : text) {
    const QChar::Direction d = c.direction();
    if (d == QChar::DirL) break;
    if (d == QChar::DirR || d == QChar::DirAL) {
      open = QChar(0x202B);  // right-to-left embedding
      break;
    }
  }
  // The closing U+202C ends the embedding, so the value's direction does not reach text that
  // follows it.
  return open + text + QChar(0x202C);
}

QFont reportFont(int size, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Noto Sans Arabic UI")});
  // Pixels here are the painter's logical units, so the size scales with the page like any
  // position. A size in points would depend on the device's resolution.
  font.setPixelSize(size);
  font.setBold(bold);
  return font;
}

void PrintedReport::setHeading(QString title, QStringList lines) {
  const QFont titleFont = reportFont(kTitleSize, true), lineFont = reportFont(kLineSize);
  title_ = cutToFit(titleFont, title, kBodyWidth, kHeadingLines);
  lines_.clear();
  for (const QString& line : lines) lines_ << cutToFit(lineFont, line, kBodyWidth, kHeadingLines);
  // The heading's height sets where the body starts on each page, so a new heading moves every
  // block.
  laidOut_ = false;
}

void PrintedReport::addParagraph(QString text, bool bold) {
  Block b;
  b.kind = Block::Paragraph;
  const QFont font = reportFont(kLineSize, bold);
  b.text = cutToFit(font, text, kBodyWidth, kParagraphLines);
  b.bold = bold;
  blocks_.push_back(std::move(b));
  laidOut_ = false;
}

void PrintedReport::addTable(PrintedTable table) {
  // Bold is the wider face: a cut that fits it fits a plain row too.
  const QFont bold = reportFont(kCellSize, true);
  // Each cell is cut to its column's inner width: a share of 0.25 gives 0.25 * 1800 - 24 = 426
  // units. Cells beyond the last width are skipped here, as they are when measured and drawn.
  auto cut = [&](QStringList& cells) {
    for (int c = 0; c < cells.size() && c < static_cast<int>(table.widths.size()); ++c)
      cells[c] = cutToFit(bold, cells[c], table.widths[static_cast<size_t>(c)] * kBodyWidth - 2 * kCellPadding,
                          kCellLines);
  };
  cut(table.headers);
  for (QStringList& row : table.rows) cut(row);
  Block b;
  b.kind = Block::Table;
  b.table = std::move(table);
  blocks_.push_back(std::move(b));
  laidOut_ = false;
}

// The drawing is kept and called again each time its page is painted, for the preview as for the
// PDF. What it captures must live as long as the report, and it must draw the same each time.
void PrintedReport::addChart(double height, std::function<void(QPainter&, const QRectF&)> draw) {
  Block b;
  b.kind = Block::Chart;
  b.height = height;
  b.draw = std::move(draw);
  blocks_.push_back(std::move(b));
  laidOut_ = false;
}

void PrintedReport::addSignatures(QStringList captions) {
  Block b;
  b.kind = Block::Signatures;
  b.captions = std::move(captions);
  blocks_.push_back(std::move(b));
  laidOut_ = false;
}

// These steps must match the ones paintPage() takes down the page: title, 10, the lines, then 30
// for the rule. Otherwise the body would start over the heading or too far below it.
double PrintedReport::headingHeight() const {
  double h = textHeight(reportFont(kTitleSize, true), title_, kBodyWidth) + 10;
  for (const QString& line : lines_) h += textHeight(reportFont(kLineSize), line, kBodyWidth);
  return h + 30;  // the rule under the heading and the space after it
}

// The tallest cell decides the row's height, with 12 units of padding above and below it. A row
// without cells is still 24 high.
double PrintedReport::rowHeight(const PrintedTable& table, const QStringList& cells, bool header) const {
  const QFont font = reportFont(kCellSize, header);
  double h = 0;
  for (int c = 0; c < cells.size() && c < static_cast<int>(table.widths.size()); ++c)
    h = std::max(h, textHeight(font, cells[c], table.widths[static_cast<size_t>(c)] * kBodyWidth - 2 * kCellPadding));
  return h + 2 * kCellPadding;
}

// Fills pages_ from top to bottom in the order the blocks were added. It is const but writes
// mutable members on the first call after a change; later calls return at once and only read.
void PrintedReport::layout() const {
  if (laidOut_) return;
  // One page exists from the start, so a report without blocks still has a page with its heading
  // and footer.
  pages_.assign(1, {});
  const double bodyTop = kMarginTop + headingHeight();
  double y = bodyTop;
  auto newPage = [&] {
    pages_.emplace_back();
    y = bodyTop;
  };
  for (size_t b = 0; b < blocks_.size(); ++b) {
    const Block& block = blocks_[b];
    // The gap goes between blocks, not above the first on a page. When the block then moves to a
    // new page, y is reset and the gap goes with it.
    if (y > bodyTop) y += kBlockGap;
    switch (block.kind) {
      case Block::Paragraph:
      case Block::Chart:
      case Block::Signatures: {
        double h = block.kind == Block::Chart ? block.height
                   : block.kind == Block::Signatures
                       ? 220
                       : textHeight(reportFont(kLineSize, block.bold), block.text, kBodyWidth);
        // Signatures 220 high at 2600 would end at 2820, past 2780, and move to a new page; at
        // 2500 they end at 2720 and stay. A block at the top of a page is placed whatever its
        // height, as another page would give it no more room.
        if (y + h > kBodyBottom && y > bodyTop) newPage();
        pages_.back().push_back({b, 0, y, h});
        y += h;
        break;
      }
      case Block::Table: {
        const double header = rowHeight(block.table, block.table.headers, true);
        // The headings never stand alone at a page's foot.
        auto first = block.table.rows.empty() ? 0.0 : rowHeight(block.table, block.table.rows[0], false);
        if (y + header + first > kBodyBottom && y > bodyTop) newPage();
        // Row -1 stands for the column headings; paintPage() tells them from the data rows by it.
        pages_.back().push_back({b, -1, y, header});
        y += header;
        for (size_t r = 0; r < block.table.rows.size(); ++r) {
          double h = rowHeight(block.table, block.table.rows[r], false);
          // No test for a fresh page is needed here: the headings were just placed, so y is
          // already below the top of the body.
          if (y + h > kBodyBottom) {
            newPage();
            pages_.back().push_back({b, -1, y, header});
            y += header;
          }
          pages_.back().push_back({b, static_cast<int>(r), y, h});
          y += h;
        }
        break;
      }
    }
  }
  laidOut_ = true;
}

int PrintedReport::pageCount() const {
  layout();
  return static_cast<int>(pages_.size());
}

void PrintedReport::paintRow(QPainter& painter, const PrintedTable& table, const QStringList& cells, double top,
                             double height, bool header, bool emphasised) const {
  painter.setFont(reportFont(kCellSize, header || emphasised));
  // Columns are laid from the right edge leftwards. Widths 0.5, 0.3 and 0.2 put column 0 at 1050
  // to 1950, column 1 at 510 to 1050 and column 2 at 150 to 510.
  double right = kBodyLeft + kBodyWidth;
  for (int c = 0; c < static_cast<int>(table.widths.size()); ++c) {
    double w = table.widths[static_cast<size_t>(c)] * kBodyWidth;
    QRectF cell(right - w, top, w, height);
    // The fill comes before the border and the text, which it would otherwise cover.
    if (header) painter.fillRect(cell, kTeal);
    else if (emphasised) painter.fillRect(cell, QColor(225, 225, 225));
    painter.setPen(QPen(Qt::black, 2));
    painter.drawRect(cell);
    painter.setPen(header ? Qt::white : Qt::black);
    const bool text = !header && c < static_cast<int>(table.textColumn.size()) &&
                      table.textColumn[static_cast<size_t>(c)];
    // A row with fewer cells than widths still gets its empty boxes, so the grid stays whole.
    QString content = c < cells.size() ? directed(cells[c]) : QString();
    painter.drawText(cell.adjusted(kCellPadding, kCellPadding, -kCellPadding, -kCellPadding), content,
                     rtl(text ? kRight : kCentre));
    right -= w;
  }
}

void PrintedReport::paintPage(QPainter& painter, int page) const {
  layout();
  // A page number out of range draws nothing and leaves the painter as it was.
  if (page < 0 || page >= static_cast<int>(pages_.size())) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setLayoutDirection(Qt::RightToLeft);
  painter.fillRect(QRectF(0, 0, kPageWidth, kPageHeight), Qt::white);

  // The heading, on every page.
  double y = kMarginTop;
  painter.setPen(kTeal);
  QFont titleFont = reportFont(kTitleSize, true);
  painter.setFont(titleFont);
  double h = textHeight(titleFont, title_, kBodyWidth);
  painter.drawText(QRectF(kBodyLeft, y, kBodyWidth, h), title_, rtl(kCentre));
  y += h + 10;
  painter.setPen(Qt::black);
  QFont lineFont = reportFont(kLineSize);
  painter.setFont(lineFont);
  for (const QString& line : lines_) {
    h = textHeight(lineFont, line, kBodyWidth);
    painter.drawText(QRectF(kBodyLeft, y, kBodyWidth, h), line, rtl(kRight));
    y += h;
  }
  painter.setPen(QPen(kTeal, 4));
  painter.drawLine(QPointF(kBodyLeft, y + 12), QPointF(kBodyLeft + kBodyWidth, y + 12));

  for (const Placed& p : pages_[static_cast<size_t>(page)]) {
    const Block& block = blocks_[p.block];
    QRectF area(kBodyLeft, p.top, kBodyWidth, p.height);
    painter.setPen(Qt::black);
    switch (block.kind) {
      case Block::Paragraph:
        painter.setFont(reportFont(kLineSize, block.bold));
        painter.drawText(area, block.text, rtl(kRight));
        break;
      case Block::Chart:
        // Saved and restored around the drawing, so a clip, transform or brush it sets does not
        // reach the next block.
        painter.save();
        block.draw(painter, area);
        painter.restore();
        break;
      case Block::Signatures: {
        painter.setFont(reportFont(kLineSize));
        // At least 1, so that an empty list does not divide by zero; the loop then draws nothing.
        const int n = std::max(1, static_cast<int>(block.captions.size()));
        const double w = kBodyWidth / n;
        for (int i = 0; i < block.captions.size(); ++i) {
          // The first caption stands on the right: of two, it takes 1050 to 1950 and the second
          // 150 to 1050. The line to sign is 80 in from each side, 180 below the top and so within
          // the 220 the layout reserved.
          QRectF place(kBodyLeft + kBodyWidth - (i + 1) * w, p.top, w, p.height);
          painter.drawText(QRectF(place.left(), place.top(), place.width(), 70), block.captions[i], rtl(kCentre));
          painter.setPen(QPen(Qt::black, 2, Qt::DotLine));
          painter.drawLine(QPointF(place.left() + 80, place.top() + 180),
                           QPointF(place.right() - 80, place.top() + 180));
          painter.setPen(Qt::black);
        }
        break;
      }
      case Block::Table: {
        const PrintedTable& table = block.table;
        if (p.row < 0) {
          paintRow(painter, table, table.headers, p.top, p.height, true, false);
        } else {
          // With 10 rows and 2 emphasised, rows 8 and 9 qualify. The cast to int lets the
          // difference go below zero when more are asked for than exist, and then every row is
          // emphasised.
          const bool emphasised = p.row >= static_cast<int>(table.rows.size()) - table.emphasisedRows;
          paintRow(painter, table, table.rows[static_cast<size_t>(p.row)], p.top, p.height, false, emphasised);
        }
        break;
      }
    }
  }

  painter.setPen(Qt::black);
  painter.setFont(reportFont(kFooterSize));
  QString foot = QStringLiteral("صفحة %1 من %2").arg(page + 1).arg(pages_.size());
  painter.drawText(QRectF(kBodyLeft, kFooterTop, kBodyWidth, 60), foot, rtl(kCentre, false));
  painter.restore();
}

bool PrintedReport::paint(QPagedPaintDevice& device) const {
  layout();
  QPainter painter;
  if (!painter.begin(&device)) return false;
  // Device pixels per page unit, taken from the width and used both ways: A4 at 300 dpi is about
  // 2480 pixels wide, a scale of about 1.18.
  const double scale = device.width() / kPageWidth;
  for (int page = 0; page < pageCount(); ++page) {
    // begin() has already opened the first page; a call before page 0 would leave a blank sheet in
    // front.
    if (page > 0) device.newPage();
    // Each page starts from the unscaled painter. Without the restore the scales would multiply,
    // 1.18 on the first page and about 1.39 on the second.
    painter.save();
    painter.scale(scale, scale);
    paintPage(painter, page);
    painter.restore();
  }
  return painter.end();
}

QByteArray PrintedReport::pdf() const {
  // Made whole in memory first: the file is then written in one piece, and a failure to write
  // it is one the writer can see (QPdfWriter never tells of one).
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // The writer lives in an inner scope, so it is gone before the bytes are returned.
    QPdfWriter writer(&buffer);
    // No device margins: the page units cover the whole sheet and hold their own margins. Layout
    // and resolution are set before paint() begins, since the scale is read from them.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("register-report"));
    writer.setTitle(title_);
    if (!paint(writer)) return {};
  }
  return bytes;
}

bool PrintedReport::writePdf(const QString& path, QString* error) const {
  const std::string target = path.toStdString();
  const QByteArray bytes = pdf();
  // Empty bytes mean that painting failed; saveReportFile is then not called, so nothing is
  // written at the path.
  std::optional<ReportFileProblem> problem = bytes.isEmpty()
                                                 ? ReportFileProblem{false, "the pages could not be painted"}
                                                 : saveReportFile(target, bytes, {});
  // The caller's string is set on failure alone, and a null pointer is accepted.
  if (problem && error) *error = QString::fromStdString(problem->line(target));
  return !problem;
}

QImage PrintedReport::pageImage(int page, int width) const {
  const double scale = width / kPageWidth;
  // The height follows from the width, rounded down: 1050 pixels give a scale of 0.5 and a height
  // of 1485. A page out of range comes back as a white picture.
  QImage image(width, static_cast<int>(kPageHeight * scale), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.scale(scale, scale);
  paintPage(painter, page);
  return image;
}

}  // namespace reports
