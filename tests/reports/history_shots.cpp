// Saves pictures of both history windows, each showing an employee with rows, for a person to
// look at: history_shots <folder>.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScrollBar>

#include "data/memory_store.h"
#include "history_school.h"
#include "reports/history_window.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
  QDir().mkpath(folder);

  const std::string path = "/school/m7AREF.mdb";
  data::MemoryStoreOpener opener;
  auto school = reports_test::makeSchool(path);
  opener.put(school);
  const std::vector<std::string> names = {"زياد محمد عبد الله السالم", "أحمد علي حسن القحطاني",
                                          "ثامر سعد ناصر الدوسري", "بكر خالد فهد العتيبي"};
  const std::vector<std::string> numbers = {"4", "1", "3", "2"};
  const char* reasons[] = {"زحام في الطريق", "موعد في المستشفى", "", "ظرف عائلي"};
  for (int i = 1; i <= 22; ++i) {
    mdb::Value month = i % 7 == 0 ? mdb::Value{} : mdb::Value{int16_t(1 + i % 12)};
    reports_test::addLateness(*school, {"1", double(i), {int16_t{1445}, month, int16_t(1 + i)},
                                        int16_t(i % 5 == 0 ? 3 : 1 + i % 2),
                                        reports_test::durationOf(i * 7 % 100), reasons[i % 4]});
    reports_test::addAbsence(*school, {"1", double(i), {int16_t{1445}, month, int16_t(1 + i)},
                                       int16_t(i % 6 == 0 ? 3 : 1 + i % 2), reasons[i % 4]});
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
    reports_test::addLateness(*school, {"1", double(i), {int16_t{1446}, int16_t(1 + i % 12), int16_t(1 + i % 29)},
                                        int16_t{2}, reports_test::durationOf(i % 60), ""});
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
