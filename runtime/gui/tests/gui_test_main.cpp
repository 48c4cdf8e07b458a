// The window tests' main: one QApplication for all tests. Listing the tests,
// as CTest's discovery does at build time, needs no display at all.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // Death tests run in a fresh copy of the program, not a fork of Qt's state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
