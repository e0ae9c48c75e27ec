// Prints how long the main window takes to append log lines: first in blocks, so that a cost
// growing with the log's length would show as rising figures, then the cost of one line (event,
// append, scrolling and painting) once the log holds 10, 1,000 and 100,000 lines, both while the
// view follows the end and while the user has scrolled up, and last the window thread's CPU for
// the lines of a read of 1,000 devices.
#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "lang/language.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_tavrel_dlg.h"

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

const std::string kLine = "获取串口1基本参数 成功 ";

void Blocks(int total) {
  const int block = total / 4;
  tavrel::CTavrelDlg window;
  window.show();
  auto host = window.Host();
  const auto start = Clock::now();
  for (int done = 0; done < total; done += block) {
    const auto t0 = Clock::now();
    for (int i = 0; i < block; ++i) host->PostLog(kLine + std::to_string(done + i));
    // The first pass delivers the block; the second follows the end and paints.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::printf("lines %6d..%6d: %8.1f ms (%.2f us per line)\n", done, done + block, ms, 1000.0 * ms / block);
  }
  const double all = std::chrono::duration<double>(Clock::now() - start).count();
  QScrollBar* bar = window.Widgets()->logBox->verticalScrollBar();
  std::printf("%d lines in %.2f s; the log holds %d lines; the view is %s\n", total, all,
              window.Widgets()->logBox->document()->blockCount() - 1,
              bar->value() == bar->maximum() ? "at the end" : "not at the end");
}

// One line at a time, each delivered and painted before the next, as lines come during a read.
void PerLine(int held, bool scrolledUp) {
  constexpr int kSamples = 300;
  tavrel::CTavrelDlg window;
  window.resize(900, 600);
  window.show();
  auto host = window.Host();
  for (int i = 0; i < held; ++i) host->PostLog(kLine + std::to_string(i));
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  QScrollBar* bar = window.Widgets()->logBox->verticalScrollBar();
  // A log that fits the box has nothing to scroll up from.
  const bool scrolled = scrolledUp && bar->maximum() > 0;
  if (scrolled) bar->setValue(bar->maximum() / 2);
  QCoreApplication::processEvents();
  const int shownBefore = bar->value();

  const double cpu0 = ThreadCpuSeconds();
  const auto t0 = Clock::now();
  for (int i = 0; i < kSamples; ++i) {
    host->PostLog(kLine + std::to_string(held + i));
    // The first pass delivers the line; the second runs the update it asked for.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kSamples;
  const double cpuUs = 1e6 * (ThreadCpuSeconds() - cpu0) / kSamples;
  const bool followed = bar->value() == bar->maximum();
  std::printf("log holding %6d lines, %s: %7.1f us per line (CPU %7.1f us); view %s\n", held,
              scrolled ? "scrolled up   " : (scrolledUp ? "fits the box  " : "following end "), us, cpuUs,
              followed ? "at the end" : (bar->value() == shownBefore ? "stayed where the user left it" : "moved"));
}

// Lines as a read of many devices brings them: `workers` threads, each posting `perWorker` lines
// 50 ms apart (a command's drain), while the window runs its event loop. Prints the window
// thread's CPU per line, every line included: delivery, append, following and painting.
void FromWorkers(int workers, int perWorker) {
  tavrel::CTavrelDlg window;
  window.resize(900, 600);
  window.show();
  QCoreApplication::processEvents();
  auto host = window.Host();
  QPlainTextEdit* box = window.Widgets()->logBox;
  const int expected = box->document()->blockCount() - 1 + workers * perWorker;
  std::atomic<int> paints{0};
  struct Counter : QObject {
    std::atomic<int>* paints;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++*paints;
      return false;
    }
  } counter;
  counter.paints = &paints;
  box->viewport()->installEventFilter(&counter);

  // The workers start together once all exist, so creating them is not counted.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([host, w, perWorker, &go] {
      while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      for (int i = 0; i < perWorker; ++i) {
        host->PostLog(std::to_string(w) + ": " + kLine + std::to_string(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  const double cpu0 = ThreadCpuSeconds();
  const auto t0 = Clock::now();
  go = true;
  while (box->document()->blockCount() - 1 < expected) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = ThreadCpuSeconds() - cpu0;
  for (auto& t : threads) t.join();
  std::printf(
      "%d lines from %d workers: window thread CPU %.0f ms (%.1f us per line) over %.2f s, %d paints of the log\n",
      workers * perWorker, workers, 1e3 * cpu, 1e6 * cpu / (workers * perWorker), wall, paints.load());
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Blocks(argc > 1 ? std::atoi(argv[1]) : 100000);
  for (const int held : {10, 1000, 100000}) {
    PerLine(held, false);
    PerLine(held, true);
  }
  FromWorkers(1000, 9);
  return 0;
}
