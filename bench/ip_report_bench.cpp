// Prints what it costs the IP report window to take reports into its list: 100,000 distinct
// senders (every report a new row) and as many reports from a few senders (every report a count),
// per report and for the longest single timer tick, then how long the event loop is held at most
// while the same senders arrive over two seconds as the listening thread would hand them over.
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/paths.h"
#include "bench_support.h"
#include "lang/language.h"
#include "tools/ip_report_listener.h"
#include "ui/ip_report_dlg.h"
#include "ui/ip_report_model.h"

namespace {

using Clock = std::chrono::steady_clock;
using tavrel::CDlgIPReport;

constexpr std::uint32_t kFirstSender = 0x7F100000;  // 127.16.0.0; records only, nothing is sent

std::vector<std::uint8_t> Report() {
  std::vector<std::uint8_t> bytes{0xFF, 0x79, 0x17, 0x02, 0x4B, 0x00, 0x00, 0x00, 0x01, 0x01};
  const std::string name = "KX-BENCH";
  for (std::size_t i = 0; i < 10; ++i) bytes.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
  for (const char c : std::string("V3.2\0\0", 6)) bytes.push_back(static_cast<std::uint8_t>(c));
  return bytes;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Times every event the loop hands out: the window's timer ticks that found reports waiting, and
// the repaints of the window.
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;

  struct Figures {
    int ticks = 0;
    Clock::duration inTicks{};
    Clock::duration longestTick{};
    Clock::duration longestRepaint{};
  };

  // Watches the ticks of `model`'s window; the other timers (such as a probe) are left out.
  void Watch(tavrel::IpReportModel* model, QObject* ignored) {
    model_ = model;
    ignored_ = ignored;
    figures_ = {};
  }
  const Figures& Seen() const { return figures_; }

  bool notify(QObject* receiver, QEvent* event) override {
    const bool tick = event->type() == QEvent::Timer && model_ != nullptr && receiver != ignored_ &&
                      qobject_cast<QTimer*>(receiver) != nullptr && model_->HasQueued();
    const bool repaint = event->type() == QEvent::UpdateRequest;
    const auto start = Clock::now();
    const bool handled = QApplication::notify(receiver, event);
    const auto took = Clock::now() - start;
    if (tick) {
      ++figures_.ticks;
      figures_.inTicks += took;
      figures_.longestTick = std::max(figures_.longestTick, took);
    } else if (repaint) {
      figures_.longestRepaint = std::max(figures_.longestRepaint, took);
    }
    return handled;
  }

 private:
  tavrel::IpReportModel* model_ = nullptr;
  QObject* ignored_ = nullptr;
  Figures figures_;
};

TimedApplication* App() { return static_cast<TimedApplication*>(QCoreApplication::instance()); }

// Runs the event loop until every report is listed; a 1 ms probe on the same loop gives the
// longest time the loop was held.
Clock::duration RunUntilListed(tavrel::IpReportModel& model, int rows, Clock::duration& longestHold) {
  QEventLoop loop;
  QTimer probe;
  probe.setInterval(1);
  App()->Watch(&model, &probe);
  const auto start = Clock::now();
  auto lastTurn = start;
  longestHold = {};
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    longestHold = std::max(longestHold, now - lastTurn);
    lastTurn = now;
    if (model.rowCount() == rows && !model.HasQueued()) loop.quit();
  });
  probe.start();
  loop.exec();
  return Clock::now() - start;
}

void PrintTicks(int total) {
  const TimedApplication::Figures& seen = App()->Seen();
  std::printf("  taken in by %d ticks: %.3f us per report, %.1f ms in all\n", seen.ticks,
              1000.0 * Ms(seen.inTicks) / total, Ms(seen.inTicks));
  std::printf("  longest tick %.2f ms, longest repaint %.2f ms\n", Ms(seen.longestTick), Ms(seen.longestRepaint));
}

// Queues `total` reports at once, as if they had all come between two ticks.
void TakeAtOnce(const char* label, int total, int senders) {
  CDlgIPReport dialog(nullptr, nullptr);
  dialog.show();
  QCoreApplication::processEvents();
  tavrel::IpReportModel& model = dialog.Model();
  const auto datagram = Report();

  const auto queueStart = Clock::now();
  for (int i = 0; i < total; ++i) {
    model.Queue(tavrel::DecodeIpReport(kFirstSender + static_cast<std::uint32_t>(i % senders), datagram));
  }
  const auto queued = Clock::now() - queueStart;
  Clock::duration longestHold{};
  const auto all = RunUntilListed(model, senders, longestHold);
  std::printf("%s: %d reports from %d senders, all at once\n", label, total, senders);
  std::printf("  decoded and queued by the listening thread: %.3f us per report\n", 1000.0 * Ms(queued) / total);
  PrintTicks(total);
  std::printf("  listed after %.0f ms; the event loop was held %.2f ms at most\n", Ms(all), Ms(longestHold));
}

// The senders arrive evenly over two seconds from another thread, as a listening thread hands
// them over, while the dialog runs on its own timer.
void TakeWhileArriving(int total) {
  CDlgIPReport dialog(nullptr, nullptr);
  dialog.show();
  QCoreApplication::processEvents();
  tavrel::IpReportModel& model = dialog.Model();
  const auto datagram = Report();
  constexpr int kSteps = 2000;  // one step a millisecond

  std::thread listener([&] {
    const auto start = Clock::now();
    for (int step = 0; step < kSteps; ++step) {
      for (int i = total * step / kSteps; i < total * (step + 1) / kSteps; ++i) {
        model.Queue(tavrel::DecodeIpReport(kFirstSender + static_cast<std::uint32_t>(i), datagram));
      }
      std::this_thread::sleep_until(start + std::chrono::milliseconds(step + 1));
    }
  });
  Clock::duration longestHold{};
  const auto all = RunUntilListed(model, total, longestHold);
  listener.join();
  std::printf("distinct senders: %d reports arriving over 2 s\n", total);
  PrintTicks(total);
  std::printf("  listed after %.0f ms; the event loop was held %.2f ms at most\n", Ms(all), Ms(longestHold));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const int total = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (total < 1) {
    std::fprintf(stderr, "usage: bench_ip_report [REPORTS]\n");
    return 2;
  }
  const auto home = tavrel::bench::UseScratchHome();
  TimedApplication app(argc, argv);

  std::printf("a tick takes at most %zu reports or %lld ms, every %lld ms\n", CDlgIPReport::kReportsPerTick,
              static_cast<long long>(CDlgIPReport::kTickBudget.count()),
              static_cast<long long>(CDlgIPReport::kReportTick.count()));
  TakeAtOnce("distinct senders", total, total);
  TakeAtOnce("repeated senders", total, std::min(total, 1000));
  TakeWhileArriving(total);

  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return 0;
}
