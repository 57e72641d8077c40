// One QApplication for every window test, on the offscreen platform: test discovery runs this
// binary at build time, without a display.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/application_setup.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  app::setUpApplication(application);
  return RUN_ALL_TESTS();
}
