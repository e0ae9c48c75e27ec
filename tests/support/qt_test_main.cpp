#include <gtest/gtest.h>

#include <QApplication>

#include "ui/prompts.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  // A test that needs a screen of its own is built with it.
#ifdef TAVREL_TEST_PLATFORM
  qputenv("QT_QPA_PLATFORM", TAVREL_TEST_PLATFORM);
#endif
#ifdef TAVREL_TEST_SCALE_FACTOR
  qputenv("QT_SCALE_FACTOR", TAVREL_TEST_SCALE_FACTOR);
#endif
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Message boxes and file prompts are answered by the tests, never by a person.
  tavrel::Prompts::UseTestAnswers(true);
  return RUN_ALL_TESTS();
}
