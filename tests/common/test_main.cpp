#include <gtest/gtest.h>
#include <QApplication>

#include "platform/widgets/Animations.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The web engine will not start as root with its sandbox, and tests (often
  // run as root) load only their own pages from loopback.
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName("halvery-tests");
  halvery::Animations::setInstant(true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
