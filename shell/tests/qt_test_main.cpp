// GoogleTest with a QApplication, for tests of Qt objects. CTest sets the
// offscreen platform; so does this main when it is unset, because listing
// the tests at build time runs the program too. Each run gets a runtime
// folder of its own.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QTemporaryDir runtimeDir;
  if (runtimeDir.isValid()) qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
