// Saves pictures of both history windows, each showing an employee with rows, for a person to
// look at: history_shots <folder> [<ziro95 folder> <school code>]. Without a school the windows
// show a small school made in memory; with one, they show that school's file on the demo drive
// through the engine, opened on the employee with the most lateness rows.
#include <QApplication>
#include <QDir>
#include <QListWidget>

#include <QPixmap>
#include <QScrollBar>
#include <map>

#include "data/mdb_store.h"
#include "data/memory_store.h"
#include "data/text_rules.h"
#include "history_school.h"
#include "reports/history_window.h"
#include "reports/period_report_window.h"

namespace {

// The demo school's roster as a register's roster refresh reads it, and its pictures.
int demoShots(QApplication& app, const QString& folder, const std::string& drive, const std::string& code) {
  const std::string path = drive + "/m" + code + "AREF.mdb";
  data::MdbStoreOpener opener;
  auto store = opener.open(path);
  if (!store) {
    qWarning("%s", store.status().message().c_str());
    return 1;
  }
  auto staff = (*store)->select({"em_empolyee", {}, {}});
  auto late = (*store)->select({"em_takhir", {}, {"numberh"}});
  if (!staff || !late) return 1;
  std::vector<std::string> names, numbers;
  for (size_t r = 0; r < staff->rows.size(); ++r) {
    numbers.push_back(data::valueText(staff->at(r, "numberh")));
    names.push_back(
        data::fullName(staff->at(r, "name1"), staff->at(r, "name2"), staff->at(r, "name3"), staff->at(r, "name4")));
  }
  std::map<std::string, int> lateRows;
  for (size_t r = 0; r < late->rows.size(); ++r) ++lateRows[data::valueText(late->at(r, "numberh"))];
  std::string busiest;
  int most = -1;
  for (size_t i = 0; i < numbers.size(); ++i)
    if (lateRows[numbers[i]] > most) most = lateRows[numbers[i]], busiest = names[i];

  for (auto kind : {data::RegisterKind::Lateness, data::RegisterKind::Absence}) {
    reports::HistoryWindow window(kind, names, numbers);
    window.load(opener, path);
    auto* list = window.findChild<QListWidget*>("List1");
    auto found = list->findItems(QString::fromStdString(busiest), Qt::MatchExactly);
    if (!found.isEmpty()) list->setCurrentItem(found.first());
    window.show();
    app.processEvents();
    QString file = folder + "/demo-" + QString::fromStdString(code) + "-" + window.objectName() + ".png";
    if (!window.grab().save(file)) return 1;
    qInfo("%s (%d rows)", qPrintable(file), window.rowCount());
  }
  // The period report of the school's current month, its preview painted.
  reports::PeriodReportWindow period(opener, path);
  period.show();
  period.settle();
  app.processEvents();
  const QString file = folder + "/demo-" + QString::fromStdString(code) + "-PeriodReport.png";
  if (!period.grab().save(file)) return 1;
  qInfo("%s (%d pages)", qPrintable(file), period.previewPageCount());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
  QDir().mkpath(folder);
  if (argc > 3) return demoShots(app, folder, argv[2], argv[3]);

  const std::string path = "/school/m7AREF.mdb";
  data::MemoryStoreOpener opener;
  auto school = reports_test::makeSchool(path);
  opener.put(school);
  const std::vector<std::string> names = {"زياد محمد عبد الله السالم", "أحمد علي حسن القحطاني", "ثامر سعد ناصر الدوسري",
                                          "بكر خالد فهد العتيبي"};
  const std::vector<std::string> numbers = {"4", "1", "3", "2"};
  const char* reasons[] = {"زحام في الطريق", "موعد في المستشفى", "", "ظرف عائلي"};
  for (int i = 1; i <= 22; ++i) {
    mdb::Value month = i % 7 == 0 ? mdb::Value{} : mdb::Value{int16_t(1 + i % 12)};
    reports_test::addLateness(*school, {"1",
                                        double(i),
                                        {int16_t{1445}, month, int16_t(1 + i)},
                                        int16_t(i % 5 == 0 ? 3 : 1 + i % 2),
                                        reports_test::durationOf(i * 7 % 100),
                                        reasons[i % 4]});
    reports_test::addAbsence(
        *school,
        {"1", double(i), {int16_t{1445}, month, int16_t(1 + i)}, int16_t(i % 6 == 0 ? 3 : 1 + i % 2), reasons[i % 4]});
  }
  for (auto kind : {data::RegisterKind::Lateness, data::RegisterKind::Absence}) {
    reports::HistoryWindow window(kind, names, numbers);
    window.load(opener, path);
    window.show();
    app.processEvents();
    QString file = folder + "/" + window.objectName() + ".png";
    if (!window.grab().save(file)) return 1;
    qInfo("%s", qPrintable(file));
  }

  // The lateness history of an employee with 300 rows, scrolled to its end and to a place between
  // two rows.
  for (int i = 23; i <= 300; ++i)
    reports_test::addLateness(*school, {"1",
                                        double(i),
                                        {int16_t{1446}, int16_t(1 + i % 12), int16_t(1 + i % 29)},
                                        int16_t{2},
                                        reports_test::durationOf(i % 60),
                                        ""});
  reports::HistoryWindow window(data::RegisterKind::Lateness, names, numbers);
  window.load(opener, path);
  window.show();
  auto* bar = window.findChild<QScrollBar*>("VScroll1");
  for (int value : {bar->maximum() - 255 * 10 - 100, bar->maximum()}) {
    bar->setValue(value);
    app.processEvents();
    QString file = folder + "/Form4-scrolled-" + QString::number(value) + ".png";
    if (!window.grab().save(file)) return 1;
    qInfo("%s", qPrintable(file));
  }
  return 0;
}
