/*
 * Prepares the QApplication before any window is built: layout direction and locale, font
 * substitutions, default font, icon, then Qt's Arabic texts. These settings are process-wide, so
 * windows made later pick them up. Two window helpers stand beside them, one hiding every
 * top-level window and leaving the event loop, one centring a window on its screen.
 */
#include "app/application_setup.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <QWidget>

#include "app/app_icon.h"
#include "widgets/window_fonts.h"

namespace app {

void substituteMissingFonts() {
  const QString fallback = QStringLiteral("Noto Sans Arabic UI");
  for (const char* family : {"Arial", "Tahoma", "MS Sans Serif"}) {
    if (!QFontDatabase::hasFamily(QString::fromLatin1(family)))
      QFont::insertSubstitution(QString::fromLatin1(family), fallback);
  }
}

void setUpApplication(QApplication& application) {
  QApplication::setLayoutDirection(Qt::RightToLeft);
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::SaudiArabia));
  substituteMissingFonts();
  QApplication::setFont(widgets::defaultControlFont());
  QApplication::setWindowIcon(twoPeopleIcon());

  // The message boxes' buttons in Arabic, when Qt's translations are installed.
  auto* translator = new QTranslator(&application);
  if (translator->load(QLocale(QLocale::Arabic), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(translator);
  else delete translator;
}

void endProgramNow() {
  // hide() sends no close event, so the menu's closeEvent, which ends up here itself, is not
  // entered again.
  for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
  QCoreApplication::exit(0);
}

void centreOnScreen(QWidget& window) {
  QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // The frame includes any title bar already known, and move() places the frame's corner, not the
  // client area's.
  QRect frame = window.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window.move(frame.topLeft());
}

}  // namespace app
