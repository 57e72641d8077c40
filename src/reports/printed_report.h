// A report laid out on A4 pages, right to left: the heading on every page, then paragraphs,
// tables (their column headings repeated on each page a table runs onto), a chart and signature
// lines, and "صفحة n من m" at the foot. The same pages go to a PDF file, to a printer and to the
// preview, so what the preview shows is what is printed.
//
// Every text is drawn as plain text by QPainter (Qt shapes the Arabic); nothing is ever read as
// markup. Positions are tenths of a millimetre on the page, fonts sized in the same unit, so one
// layout serves every device.
#pragma once

#include <functional>
#include <vector>

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QPainter;
class QRectF;

namespace reports {

// A stored value set into right-to-left text, keeping the direction of its own first strong
// letter: an academic year "1447-1448" stays in its order, an Arabic name in its own.
QString directed(const QString& text);

// The first `units` UTF-16 units of `text` and a mark the reader sees (" …"), one unit fewer where
// the cut would split a letter outside the BMP; the text itself when it is no longer than that.
QString cutWithMark(const QString& text, qsizetype units);

// The face every report is printed in, with the Arabic UI face standing in when it is missing.
QFont reportFont(int size, bool bold = false);

struct PrintedTable {
  QStringList headers;           // right to left
  std::vector<double> widths;    // shares of the body's width, right to left
  std::vector<bool> textColumn;  // right-aligned free text; other columns are centred
  std::vector<QStringList> rows;
  int emphasisedRows = 0;  // the last rows drawn bold on grey (totals)
};

class PrintedReport {
 public:
  static constexpr double kPageWidth = 2100;  // A4, tenths of a millimetre
  static constexpr double kPageHeight = 2970;

  // The heading of every page: the title, then one line per entry.
  void setHeading(QString title, QStringList lines);
  void addParagraph(QString text, bool bold = false);
  void addTable(PrintedTable table);
  // A drawing of `height` that fills the body's width; it starts a new page rather than split.
  void addChart(double height, std::function<void(QPainter&, const QRectF&)> draw);
  // Lines to sign, side by side: "توقيع الموظف", "توقيع مدير المدرسة".
  void addSignatures(QStringList captions);

  int pageCount() const;
  // Paints page `page` (0-based) in page units: the caller has scaled the painter to the page.
  void paintPage(QPainter& painter, int page) const;

  // Every page as the bytes of a PDF file; empty when the pages could not be painted.
  QByteArray pdf() const;
  // Writes every page to a PDF at `path` through saveReportFile (report_file.h): never over a
  // database, and all or nothing. False with `error` set to one English line ("cannot write PATH:
  // No space left on device") when it was refused or failed.
  bool writePdf(const QString& path, QString* error = nullptr) const;
  // Paints every page on a printer or a PDF writer already set up for A4.
  bool paint(QPagedPaintDevice& device) const;
  // Page `page` as a picture `width` pixels wide, for the preview.
  QImage pageImage(int page, int width) const;

 private:
  struct Block {
    enum Kind { Paragraph, Table, Chart, Signatures } kind = Paragraph;
    QString text;
    bool bold = false;
    PrintedTable table;
    double height = 0;
    std::function<void(QPainter&, const QRectF&)> draw;
    QStringList captions;
  };
  // One thing drawn at a height of a page: a block, or one row (-1: the table's headings).
  struct Placed {
    size_t block;
    int row;
    double top;
    double height;
  };
  void layout() const;
  double headingHeight() const;
  double rowHeight(const PrintedTable& table, const QStringList& cells, bool header) const;
  void paintRow(QPainter& painter, const PrintedTable& table, const QStringList& cells, double top, double height,
                bool header, bool emphasised) const;

  QString title_;
  QStringList lines_;
  std::vector<Block> blocks_;
  mutable std::vector<std::vector<Placed>> pages_;
  mutable bool laidOut_ = false;
};

}  // namespace reports
