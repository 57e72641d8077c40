// Application-wide settings every window relies on: right-to-left direction, the Arabic locale,
// the host fonts (or a font with Arabic letters where they are missing) and Qt's own Arabic texts.
#pragma once

class QApplication;
class QWidget;

namespace app {

void setUpApplication(QApplication& application);

// Fonts the windows ask for by name; where one is not installed, Qt is told to draw it with
// "Noto Sans Arabic UI", which has the Arabic letters those fonts had on the host system.
void substituteMissingFonts();

// Ends the program at once: every window disappears without its close handling, and the event
// loop returns.
void endProgramNow();

void centreOnScreen(QWidget& window);

}  // namespace app
