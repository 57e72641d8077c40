// The one main of every window test: one QApplication set up as the program sets up its own
// (right to left, the Arabic locale, the designed fonts or their stand-ins), so a test sees the
// windows as an operator does. Offscreen unless told otherwise: test discovery runs these binaries
// at build time, without a display, and one test runs once more under Xvfb.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/application_setup.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  app::setUpApplication(application);
  return RUN_ALL_TESTS();
}
