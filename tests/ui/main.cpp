#include <gtest/gtest.h>

#include "ui/Guard.h"

// Window tests need a widget application: the program's own, with its error guard.
// Windows never reach a real display, also when the test list is read at build time.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  UlakhanApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
