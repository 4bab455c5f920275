#include <QApplication>
#include <gtest/gtest.h>

#include "platform/Animations.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName("halvery-tests");
  halvery::Animations::setInstant(true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
