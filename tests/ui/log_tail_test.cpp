#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QWheelEvent>
#include <string>
#include <thread>
#include <vector>

#include "lang/language.h"
#include "support/temp_home.h"
#include "ui/gui_host.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_tavrel_dlg.h"
#include "ui/window_events.h"

namespace tavrel {
namespace {

// The log box of a shown window, fed through the window's host as the workers feed it.
class LogTailTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
    window_ = std::make_unique<CTavrelDlg>();
    window_->resize(900, 600);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  QPlainTextEdit* Box() const { return window_->Widgets()->logBox; }
  QScrollBar* Bar() const { return Box()->verticalScrollBar(); }

  // Lines posted together arrive in one pass of the event loop, as a burst from many workers.
  void Post(int from, int count) {
    for (int i = from; i < from + count; ++i) window_->Host()->PostLog("line " + std::to_string(i), 0);
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  static std::string Lines(int from, int count) {
    std::string text;
    for (int i = from; i < from + count; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
  }
  // A turn of the mouse wheel over the log, as a user scrolls up to read.
  void WheelUp(int notches) {
    QWidget* viewport = Box()->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
  }

  std::unique_ptr<CTavrelDlg> window_;
};

TEST_F(LogTailTest, FollowsTheEndWhileTheViewIsAtTheBottom) {
  for (int burst = 0; burst < 4; ++burst) {
    Post(burst * 100, 100);
    Settle();
    EXPECT_GT(Bar()->maximum(), 0);
    EXPECT_EQ(Bar()->value(), Bar()->maximum()) << "after burst " << burst;
  }
  // One line at a time follows too, and the caret goes to the end as before.
  for (int i = 400; i < 420; ++i) {
    Post(i, 1);
    Settle();
    ASSERT_EQ(Bar()->value(), Bar()->maximum()) << "after line " << i;
  }
  EXPECT_EQ(Box()->textCursor().position(), Box()->document()->characterCount() - 1);
  EXPECT_EQ(Box()->toPlainText().toStdString(), Lines(0, 420));
}

TEST_F(LogTailTest, StaysWhereTheUserScrolledAndFollowsAgainAtTheBottom) {
  Post(0, 300);
  Settle();
  // The user selects a few characters near the top, which scrolls the view there, and turns
  // the wheel a little.
  QTextCursor selection(Box()->document());
  selection.setPosition(7);
  selection.setPosition(12, QTextCursor::KeepAnchor);
  Box()->setTextCursor(selection);
  Bar()->setValue(20);
  WheelUp(1);
  const int reading = Bar()->value();
  ASSERT_LT(reading, 20);
  ASSERT_GT(reading, 0);

  const int before = Bar()->maximum();
  Post(300, 100);
  Settle();
  Post(400, 1);
  Settle();
  EXPECT_EQ(Bar()->value(), reading);
  EXPECT_EQ(Bar()->maximum(), before + 101);
  EXPECT_EQ(Box()->textCursor().selectionStart(), 7);
  EXPECT_EQ(Box()->textCursor().selectionEnd(), 12);
  EXPECT_EQ(Box()->toPlainText().toStdString(), Lines(0, 401));

  Bar()->setValue(Bar()->maximum());
  Post(401, 50);
  Settle();
  EXPECT_EQ(Bar()->value(), Bar()->maximum());
  EXPECT_EQ(Box()->toPlainText().toStdString(), Lines(0, 451));
}

TEST_F(LogTailTest, AWheelAmongABurstOfLinesIsNotUndone) {
  Post(0, 300);
  Settle();
  ASSERT_EQ(Bar()->value(), Bar()->maximum());
  // Lines, the user's wheel and more lines, all delivered in the same pass.
  Post(300, 20);
  QWidget* viewport = Box()->viewport();
  const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
  QCoreApplication::postEvent(viewport, new QWheelEvent(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 600),
                                                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
  Post(320, 20);
  Settle();
  EXPECT_LT(Bar()->value(), Bar()->maximum());
  const int reading = Bar()->value();
  Post(340, 20);
  Settle();
  EXPECT_EQ(Bar()->value(), reading);
  EXPECT_EQ(Box()->toPlainText().toStdString(), Lines(0, 360));
}

TEST_F(LogTailTest, FollowsAgainAfterTheLogIsCleared) {
  Post(0, 300);
  Settle();
  WheelUp(5);
  ASSERT_LT(Bar()->value(), Bar()->maximum());
  window_->Widgets()->clearLogButton->click();
  Post(0, 200);
  Settle();
  EXPECT_EQ(Bar()->value(), Bar()->maximum());
  EXPECT_EQ(Box()->toPlainText().toStdString(), Lines(0, 200));
}

// Counts the log events the window receives.
struct LogEventCounter : QObject {
  int events = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (static_cast<int>(e->type()) == WM_LOG_LINE) ++events;
    return false;
  }
};

TEST_F(LogTailTest, LinesFromManyWorkersKeepTheirOrderAndComeInFewEvents) {
  LogEventCounter counter;
  window_->installEventFilter(&counter);
  constexpr int kWorkers = 16;
  constexpr int kLines = 200;
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([host = window_->Host(), w] {
      for (int i = 0; i < kLines; ++i) {
        host->PostLog(std::to_string(w) + " " + std::to_string(i), 0);
        if (i % 50 == 0) host->PostLog("not shown", 1);
      }
    });
  }
  for (std::thread& t : workers) t.join();
  Settle();
  const QStringList lines = Box()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), kWorkers * kLines);
  std::vector<int> next(kWorkers, 0);
  for (const QString& line : lines) {
    const QStringList parts = line.split(QLatin1Char(' '));
    ASSERT_EQ(parts.size(), 2) << line.toStdString();
    const int w = parts[0].toInt();
    ASSERT_EQ(parts[1].toInt(), next[static_cast<std::size_t>(w)]++) << "worker " << w;
  }
  // The lines posted before the window took them all came with one event.
  EXPECT_EQ(counter.events, 1);
  EXPECT_EQ(Bar()->value(), Bar()->maximum());
}

TEST_F(LogTailTest, LinesPostedAfterTheWindowIsGoneAreDropped) {
  const std::shared_ptr<GuiHost> host = window_->Host();
  window_.reset();
  for (int i = 0; i < 1000; ++i) host->PostLog("after the window", 0);
  EXPECT_TRUE(host->TakeLog().empty());
}

}  // namespace
}  // namespace tavrel
