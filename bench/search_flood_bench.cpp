// Prints what a device flooding the search socket costs: when a terminal search with --wait 300
// ends, and the longest the window's event loop stands still while the replies pour in; then
// the progress events and stalls of a window search over 26 networks.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/ipv4_text.h"
#include "core/search/reply_flooder.h"
#include "search/local_addresses.h"
#include "ui/tavrel_dlg.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs the event loop until `done` holds or `limit` has passed, with a 5 ms timer whose ticks
// are returned: the gaps between them are the loop's stalls.
std::vector<Clock::time_point> RunUntil(QObject* context, Clock::duration limit, const std::function<bool()>& done) {
  std::vector<Clock::time_point> ticks;
  QEventLoop loop;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, context, [&] {
    ticks.push_back(Clock::now());
    if (done() || Clock::now() - ticks.front() > limit) loop.quit();
  });
  ticker.start();
  loop.exec();
  return ticks;
}

Clock::duration LongestGap(const std::vector<Clock::time_point>& ticks, Clock::time_point from, Clock::time_point to) {
  Clock::duration longest{};
  Clock::time_point last = from;
  for (const Clock::time_point tick : ticks) {
    if (tick <= from) continue;
    if (tick > to) break;
    longest = std::max(longest, tick - last);
    last = tick;
  }
  return longest;
}

void TerminalUnderFlood() {
  tavrel::test::ReplyFlooder flooder(8s);
  if (!flooder.IsOpen()) {
    std::printf("terminal: no free 127.0.0.x address for the flooding device\n");
    return;
  }
  const std::string address = tavrel::IpToText(flooder.Address());
  const std::string command =
      std::string(TAVREL_CLI_PATH) + " search --range " + address + "-" + address + " --wait 300 >/dev/null 2>&1";
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  const auto spent = Clock::now() - start;
  std::printf(
      "terminal search --wait 300 against a device flooding for 8 s: ended after %.0f ms (status %d, %ld replies "
      "sent by then)\n",
      Ms(spent), status, flooder.Sent());
}

void WindowUnderFlood() {
  constexpr auto kFlood = 3s;
  tavrel::test::ReplyFlooder flooder(kFlood);
  if (!flooder.IsOpen()) {
    std::printf("window: no free 127.0.0.x address for the flooding device\n");
    return;
  }
  tavrel::CTavrelDlg window;
  window.SetReadStarter([](tavrel::DeviceRecordPtr, bool) {});
  window.show();
  window.StartSearch(flooder.Address(), flooder.Address(), 0);
  const auto ticks = RunUntil(&window, 20s, [&] { return flooder.Ended(); });
  const auto from = flooder.StartedAt();
  const auto to = from + kFlood;
  const auto inFlood =
      std::count_if(ticks.begin(), ticks.end(), [&](Clock::time_point t) { return t > from && t <= to; });
  std::printf(
      "window during a 3 s flood: longest event-loop stall %.1f ms, %ld ticks of a 5 ms timer, %ld replies sent\n",
      Ms(LongestGap(ticks, from, to)), static_cast<long>(inFlood), flooder.Sent());
}

void WindowOverManyNetworks() {
  constexpr int kNetworks = 26;
  std::vector<std::uint32_t> locals;
  // 127.0.S.0/24: loopback networks where nothing answers.
  for (int s = 1; s <= kNetworks; ++s) locals.push_back(tavrel::TextToIp("127.0." + std::to_string(s) + ".1"));
  tavrel::CTavrelDlg window;
  window.SetLocalAddressSource(std::make_shared<tavrel::LocalAddressSource>(tavrel::FixedAddresses(locals)));
  window.show();
  const int postedBefore = window.Host()->ProgressEventsPosted();
  const auto start = Clock::now();
  window.StartSearch(0, 0, 1);
  const auto ticks = RunUntil(&window, 60s, [&] { return window.Host()->ready != 0; });
  const auto end = Clock::now();
  std::printf("window search over %d networks (%d probes): %.0f ms, %d progress events, longest stall %.1f ms\n",
              kNetworks, kNetworks * 3 * 254, Ms(end - start), window.Host()->ProgressEventsPosted() - postedBefore,
              Ms(LongestGap(ticks, start, end)));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TerminalUnderFlood();
  WindowUnderFlood();
  WindowOverManyNetworks();
  return 0;
}
