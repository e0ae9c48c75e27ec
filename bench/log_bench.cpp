// Prints how long the main window takes to append log lines, in blocks, so that a cost growing
// with the log's length would show as rising figures.
#include <QApplication>
#include <QPlainTextEdit>
#include <chrono>
#include <cstdio>

#include "lang/language.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_tavrel_dlg.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int total = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int block = total / 4;
  tavrel::CTavrelDlg window;
  window.show();
  auto host = window.Host();
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (int done = 0; done < total; done += block) {
    const auto t0 = Clock::now();
    for (int i = 0; i < block; ++i) host->PostLog("获取串口1基本参数 成功 " + std::to_string(done + i));
    QCoreApplication::processEvents();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::printf("lines %6d..%6d: %8.1f ms (%.2f us per line)\n", done, done + block, ms, 1000.0 * ms / block);
  }
  const double all = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%d lines in %.2f s; the log holds %d lines\n", total, all,
              window.Widgets()->logBox->document()->blockCount() - 1);
  return 0;
}
