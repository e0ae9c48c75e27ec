// Prints, for 1,000 simulated devices on four loopback networks: the terminal's `read` of all of
// them at once, the window (offscreen) searching those networks as its injected local networks
// and reading every device it lists, from the search's start (what OK in the search dialog
// does) to the last read's success line, then the terminal again; the floor they share (the
// longest device's command count times the 50 ms drain before each command) and the ratios;
// how long the window's event loop stood still meanwhile, how often the list was painted, how
// soon a queued call ran once the reads were done, and the window process's peak memory. The
// simulator is a kxsim process of its own and the terminal a child, so the peak memory is the
// window's.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/ipv4_text.h"
#include "bench_support.h"
#include "lang/language.h"
#include "search/local_addresses.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_tavrel_dlg.h"
#include "ui/window_events.h"

extern char** environ;

namespace {

using tavrel::bench::Seconds;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kNetworks = 4;
constexpr int kPerNetwork = 250;  // hosts 2..251
constexpr int kDevices = kNetworks * kPerNetwork;
constexpr int kDrainMs = 50;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
struct Shape {
  int ports;
  int ext;
};
// One port; two with extended groups; four; two with the other extended kind.
constexpr Shape kShapes[] = {{1, 0}, {2, 1}, {4, 0}, {2, 2}};

std::uint32_t AddressOf(std::uint32_t block, int i) {
  return block + static_cast<std::uint32_t>((i / kPerNetwork) << 8) + static_cast<std::uint32_t>(2 + i % kPerNetwork);
}

void WriteDeviceFile(const std::filesystem::path& file, std::uint32_t block) {
  std::ofstream out(file);
  for (int i = 0; i < kDevices; ++i) {
    const Shape& shape = kShapes[i % 4];
    out << "[d" << i << "]\naddress=" << tavrel::IpToText(AddressOf(block, i)) << "\nname=KX-" << i
        << "\nversion=V4.3\nports=" << shape.ports << "\npassword=88888\n";
    if (shape.ext != 0) out << "ext=" << shape.ext << "\nextGroups=3\n";
  }
}

pid_t Spawn(const std::vector<std::string>& args, const char* out, const char* err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A kxsim process serving the devices; a block another process holds is given up for another.
struct SimulatorProcess {
  pid_t pid = -1;
  std::uint32_t block = 0;

  bool Start(const std::filesystem::path& dir) {
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 16 && pid < 0; ++attempt) {
      block = 0x7F000000u | std::uniform_int_distribution<std::uint32_t>(1, 254)(random) << 16 |
              std::uniform_int_distribution<std::uint32_t>(0, 250)(random) << 8;
      WriteDeviceFile(dir / "devices.ini", block);
      const std::string log = (dir / "kxsim.log").string();
      const pid_t child =
          Spawn({TAVREL_KXSIM_PATH, "--devices", (dir / "devices.ini").string()}, "/dev/null", log.c_str());
      if (child < 0) return false;
      const auto deadline = Clock::now() + 20s;
      while (Clock::now() < deadline) {
        if (ReadText(log).find("serving") != std::string::npos) {
          pid = child;
          break;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) break;  // could not bind: another block
        std::this_thread::sleep_for(20ms);
      }
    }
    return pid > 0;
  }
  ~SimulatorProcess() {
    if (pid <= 0) return;
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
  }
};

struct TerminalRun {
  double wall = 0;
  double cpu = 0;
  long peakKb = 0;
  int status = -1;
  int longestCommands = 0;
  int succeeded = 0;
};

TerminalRun RunTerminal(const std::filesystem::path& dir, std::uint32_t block) {
  std::vector<std::string> args{TAVREL_CLI_PATH, "read"};
  for (int i = 0; i < kDevices; ++i) args.push_back(tavrel::IpToText(AddressOf(block, i)));
  const std::string err = (dir / "terminal.err").string();
  TerminalRun run;
  const auto start = Clock::now();
  const pid_t pid = Spawn(args, "/dev/null", err.c_str());
  if (pid < 0) return run;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.wall = Ms(Clock::now() - start);
  run.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  run.peakKb = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Each command leaves one line, the read its first and last: the longest device's count
  // of commands is its count of lines less two.
  std::map<std::string, int> lines;
  std::istringstream log(ReadText(err));
  const std::string success = tavrel::LangText("IDS_READ_PARM_SUCC");
  for (std::string line; std::getline(log, line);) {
    const auto colon = line.find(": ");
    if (colon == std::string::npos) continue;
    ++lines[line.substr(0, colon)];
    if (line.compare(colon + 2, std::string::npos, success) == 0) ++run.succeeded;
  }
  for (const auto& [device, count] : lines) run.longestCommands = std::max(run.longestCommands, count - 2);
  return run;
}

// Counts the list's paintings, and the read's outcome lines as they reach the log box.
class Watcher : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched == listViewport) ++paints;
    return false;
  }

  void WatchLog(QPlainTextEdit* log) {
    QObject::connect(log->document(), &QTextDocument::contentsChange, this, [this, log](int at, int, int added) {
      QTextCursor cursor(log->document());
      cursor.setPosition(at);
      cursor.setPosition(at + added, QTextCursor::KeepAnchor);
      for (const QString& text : cursor.selectedText().split(QChar::ParagraphSeparator)) {
        if (text == success) {
          ++succeeded;
          lastSuccess = Clock::now();
        } else if (text == failed) {
          ++failedCount;
        }
      }
    });
  }

  QObject* listViewport = nullptr;
  QString success = QString::fromStdString(tavrel::LangText("IDS_READ_PARM_SUCC"));
  QString failed = QString::fromStdString(tavrel::LangText("IDS_READ_PARM_FAILED"));
  int succeeded = 0;
  int failedCount = 0;
  int paints = 0;
  Clock::time_point lastSuccess{};
};

// Returns the time from the search's start to the last read's success line, in ms.
double RunWindow(std::uint32_t block) {
  std::vector<std::uint32_t> locals;
  for (int n = 0; n < kNetworks; ++n) locals.push_back(block + static_cast<std::uint32_t>(n << 8) + 1);
  tavrel::CTavrelDlg window;
  window.SetLocalAddressSource(std::make_shared<tavrel::LocalAddressSource>(tavrel::FixedAddresses(locals)));
  window.show();
  QCoreApplication::processEvents();
  Watcher watcher;
  watcher.listViewport = window.Widgets()->deviceList->viewport();
  window.installEventFilter(&watcher);
  watcher.listViewport->installEventFilter(&watcher);
  watcher.WatchLog(window.Widgets()->logBox);

  std::vector<Clock::time_point> ticks;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, &window, [&] { ticks.push_back(Clock::now()); });
  ticker.start();

  rusage usageBefore{};
  getrusage(RUSAGE_SELF, &usageBefore);
  const auto start = Clock::now();
  window.StartSearch(0, 0, 1);
  {
    QEventLoop loop;
    QTimer check;
    check.setInterval(5);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
      if (watcher.succeeded + watcher.failedCount >= kDevices || Clock::now() > start + 60s) loop.quit();
    });
    check.start();
    loop.exec();
  }
  const auto end = watcher.lastSuccess;
  // A call queued now runs after everything already waiting: how soon the window would take a
  // click once the reads are done.
  const auto asked = Clock::now();
  Clock::time_point answered{};
  QMetaObject::invokeMethod(
      &window, [&] { answered = Clock::now(); }, Qt::QueuedConnection);
  while (answered == Clock::time_point{} && Clock::now() < asked + 30s) QCoreApplication::processEvents();
  rusage usageAfter{};
  getrusage(RUSAGE_SELF, &usageAfter);
  // What a click on a row does, now that a thousand are listed.
  QTableView* list = window.Widgets()->deviceList;
  const auto clickStart = Clock::now();
  list->setCurrentIndex(list->model()->index(kDevices / 2, 1));
  QCoreApplication::processEvents();
  const double clickMs = Ms(Clock::now() - clickStart);

  Clock::duration longestStall{};
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    if (ticks[i] > start && ticks[i - 1] < end) longestStall = std::max(longestStall, ticks[i] - ticks[i - 1]);
  }
  const double windowMs = Ms(end - start);
  const double cpu = Seconds(usageAfter.ru_utime) + Seconds(usageAfter.ru_stime) - Seconds(usageBefore.ru_utime) -
                     Seconds(usageBefore.ru_stime);
  std::printf("window: %d listed, %d reads succeeded, %d failed; search and read %.0f ms, cpu %.2f s\n",
              list->model()->rowCount(), watcher.succeeded, watcher.failedCount, windowMs, cpu);
  std::printf("window: longest event-loop stall %.1f ms (5 ms timer), list painted %d times during the run\n",
              Ms(longestStall), watcher.paints);
  std::printf("window: a call queued after the last read ran %.1f ms later; selecting row %d took %.1f ms\n",
              Ms(answered - asked), kDevices / 2 + 1, clickMs);
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  std::printf("window: peak memory (max RSS) %.1f MB with %d devices listed and read\n", self.ru_maxrss / 1024.0,
              list->model()->rowCount());
  return windowMs;
}

void PrintTerminal(const char* when, const TerminalRun& run) {
  std::printf(
      "terminal %s: read of %d devices at once %.0f ms (exit %d, %d succeeded), cpu %.2f s, peak memory %.1f "
      "MB\n",
      when, kDevices, run.wall, run.status, run.succeeded, run.cpu, run.peakKb / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tavrel-many-devices-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  setenv("TAVREL_HOME", dir.c_str(), 1);
  QApplication app(argc, argv);
  tavrel::SelectLanguage("");
  {
    SimulatorProcess simulator;
    if (!simulator.Start(dir)) {
      std::printf("kxsim could not serve %d devices on any loopback block tried\n", kDevices);
      return 1;
    }
    std::printf("%d simulated devices on %d networks from %s (1, 2+ext, 4 and 2+ext ports in turn)\n", kDevices,
                kNetworks, tavrel::IpToText(AddressOf(simulator.block, 0)).c_str());
    const TerminalRun before = RunTerminal(dir, simulator.block);
    PrintTerminal("before the window", before);
    std::fflush(stdout);
    const double windowMs = RunWindow(simulator.block);
    std::fflush(stdout);
    const TerminalRun after = RunTerminal(dir, simulator.block);
    PrintTerminal("after the window", after);
    const int commands = std::max(before.longestCommands, after.longestCommands);
    const double floorMs = commands * kDrainMs;
    std::printf("shared floor: longest device %d commands x %d ms drain = %.0f ms\n", commands, kDrainMs, floorMs);
    std::printf(
        "ratios: window / terminal before %.2f, window / terminal after %.2f; window / floor %.2f, terminal "
        "(before, after) / floor %.2f, %.2f\n",
        windowMs / before.wall, windowMs / after.wall, windowMs / floorMs, before.wall / floorMs, after.wall / floorMs);
  }
  std::filesystem::remove_all(dir);
  std::fflush(stdout);
  // The read workers of the window may still be winding down; nothing of theirs is waited for.
  std::quick_exit(0);
}
