#include <gtest/gtest.h>

#include <QApplication>

#include "ui/prompts.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Message boxes and file prompts are answered by the tests, never by a person.
  tavrel::Prompts::UseTestAnswers(true);
  return RUN_ALL_TESTS();
}
