// Printing, PDF and CSV on the history windows and the registers, without a new visible control:
// the three actions live in the window's context menu (right click) and on its shortcuts
// (Ctrl+P print, Ctrl+S PDF, Ctrl+E CSV). Each window takes them with one call at its making.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "data/register_day.h"
#include "data/register_kind.h"
#include "data/store.h"
#include "reports/printed_report.h"
#include "reports/report_csv.h"

class QAction;
class QPrinter;
class QWidget;

namespace reports {

inline constexpr const char* kPrintCaption = "طباعة…";
inline constexpr const char* kPdfCaption = "حفظ PDF…";
inline constexpr const char* kCsvCaption = "تصدير CSV…";
inline constexpr const char* kPeriodCaption = "تقرير الفترة…";

// What a window has to print at the moment of the action; unset with `problem` set when there is
// nothing to print (no employee chosen, the file unreadable).
struct ReportContent {
  std::function<std::optional<PrintedReport>(QString& problem)> document;
  std::function<std::optional<std::vector<CsvTable>>(QString& problem)> tables;
  std::function<QString()> fileName;  // the suggested file name, without extension
  // The school file the report is read from: no report is ever saved over it (report_target.h).
  std::function<std::string()> schoolPath;
};

// The three actions of one window. The file and printer dialogs and the message box can be
// replaced, so tests can run the actions without a person at the screen.
//
// A file is written all or nothing and never over a database (report_file.h), whether it is a
// PDF, a CSV or the file the print dialog's "print to file" names; a refusal or a failure is told
// in a message box.
class ReportActions : public QObject {
  Q_OBJECT
 public:
  ReportActions(QWidget* window, ReportContent content);

  QAction* printAction() const { return print_; }
  QAction* pdfAction() const { return pdf_; }
  QAction* csvAction() const { return csv_; }

  // Asks where to save: gets the suggested path and the filter, returns the chosen path or "".
  using FileChooser = std::function<QString(const QString& suggested, const QString& filter)>;
  void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
  void setProblemReporter(std::function<void(const QString&)> report) { report_ = std::move(report); }
  // Asks how to print (the print dialog): sets up `printer`, false when the person cancels.
  using PrintDialog = std::function<bool(QPrinter& printer)>;
  void setPrintDialog(PrintDialog dialog) { choosePrinter_ = std::move(dialog); }

  void print();
  void savePdf();
  void exportCsv();

 protected:
  // A text box takes Ctrl+E (end of line) and would take any shortcut it knows for itself before
  // the window sees it; the three actions' shortcuts go to the actions from every control.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  ReportContent content_;
  QAction* print_;
  QAction* pdf_;
  QAction* csv_;
  // False, the operator told why, when no report may be saved at `path` (a database).
  bool mayWrite(const QString& path);
  // Writes a report file at `path`; a failure is told.
  void save(const QString& path, const QByteArray& bytes);
  std::string schoolPath() const;

  FileChooser chooseFile_;
  PrintDialog choosePrinter_;
  std::function<void(const QString&)> report_;
};

// The actions on a history window (Form4, Form6): the record of the employee selected in its
// list, from the school file at `schoolPath`.
ReportActions* attachHistoryReports(QWidget* historyWindow, data::RegisterKind kind,
                                    const std::vector<std::string>& rosterNames,
                                    const std::vector<std::string>& rosterNumbers, data::StoreOpener& stores,
                                    const std::string& schoolPath);

// The actions on a register window (Form3, Form5): the day's list for the date in its boxes, of
// the school whose roster it shows; and "تقرير الفترة…", which opens the period report window.
ReportActions* attachRegisterReports(QWidget* registerWindow, data::RegisterDaySource onScreen,
                                     data::StoreOpener& stores);

}  // namespace reports
