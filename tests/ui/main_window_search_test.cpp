// The main window while it searches: the buttons at the start, a flood of replies, and the
// progress of many probes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/ipv4_text.h"
#include "core/search/reply_flooder.h"
#include "lang/language.h"
#include "search/local_addresses.h"
#include "search/search_socket.h"
#include "sim/test_bench.h"
#include "support/find_child.h"
#include "support/temp_home.h"
#include "ui/ipv4_edit.h"
#include "ui/search_addr_dlg.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_tavrel_dlg.h"

namespace tavrel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Sends each probe, then keeps the worker a while, so that the search still runs while the
// replies pour in.
class SlowProbeSocket : public SearchSocket {
 public:
  explicit SlowProbeSocket(std::chrono::milliseconds pause) : pause_(pause) {}
  int SendProbe(std::uint32_t address) override {
    const int result = SearchSocket::SendProbe(address);
    std::this_thread::sleep_for(pause_);
    return result;
  }

 private:
  std::chrono::milliseconds pause_;
};

// The times at which a 10 ms timer fired: gaps between them are the event loop's stalls.
class Ticks {
 public:
  explicit Ticks(QObject* context) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, context, [this] { times_.push_back(Clock::now()); });
    timer_.start();
  }

  // The longest time between two ticks (or the ends of the span) inside [from, to].
  Clock::duration LongestGap(Clock::time_point from, Clock::time_point to) const {
    Clock::duration longest{};
    Clock::time_point last = from;
    for (const Clock::time_point tick : times_) {
      if (tick <= from) continue;
      if (tick > to) break;
      longest = std::max(longest, tick - last);
      last = tick;
    }
    return std::max(longest, to - last);
  }

 private:
  QTimer timer_;
  std::vector<Clock::time_point> times_;
};

long long Ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

class MainWindowSearchTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
    // Listed devices are not read: the tests look at the search alone.
    window_.SetReadStarter([](DeviceRecordPtr, bool) {});
    window_.show();
  }

  int Rows() const { return window_.Widgets()->deviceList->model()->rowCount(); }

  CTavrelDlg window_;
};

TEST_F(MainWindowSearchTest, ConfirmingTheDialogDisablesSearchAtOnce) {
  kxsim::TestBench bench(2);
  // Answers the search dialog from inside its own event loop: range mode over the two devices.
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, &window_, [&] {
    auto* dialog = qobject_cast<CDlgSearchAddr*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    answer.stop();
    test::Child<QRadioButton>(*dialog, "rangeMode")->click();
    test::Child<Ipv4Edit>(*dialog, "startAddress")->SetAddress(bench.AddressOf(0));
    test::Child<Ipv4Edit>(*dialog, "endAddress")->SetAddress(bench.AddressOf(1));
    test::Child<QPushButton>(*dialog, "okButton")->click();
  });
  answer.start();
  auto* ui = window_.Widgets();
  ASSERT_TRUE(ui->searchButton->isEnabled());

  ui->searchButton->click();
  // Before the event loop or the 100 ms timer has run again.
  EXPECT_FALSE(ui->searchButton->isEnabled()) << "a second click could start a second search";
  EXPECT_TRUE(ui->stopButton->isEnabled());
  EXPECT_FALSE(ui->addButton->isEnabled());

  QTRY_COMPARE_WITH_TIMEOUT(Rows(), 2, 10000);
  QTRY_VERIFY_WITH_TIMEOUT(ui->searchButton->isEnabled(), 5000);
  EXPECT_FALSE(ui->stopButton->isEnabled());
  EXPECT_TRUE(ui->addButton->isEnabled());
}

TEST_F(MainWindowSearchTest, FloodOfRepliesLeavesTheWindowTurningAndStopAnswersAtOnce) {
  test::ReplyFlooder flooder(4s);
  ASSERT_TRUE(flooder.IsOpen());
  window_.SetSearchSocket(std::make_shared<SlowProbeSocket>(2500ms));
  const Ticks ticks(&window_);
  auto* ui = window_.Widgets();
  window_.StartSearch(flooder.Address(), flooder.Address(), 0);
  QTRY_VERIFY_WITH_TIMEOUT(flooder.Started() && Rows() == 1, 5000);
  QTest::qWait(300);
  const Clock::duration stall = ticks.LongestGap(flooder.StartedAt(), Clock::now());
  EXPECT_LT(stall, 500ms) << "the event loop stood still for " << Ms(stall) << " ms";

  ASSERT_TRUE(ui->stopButton->isEnabled()) << "the search ended before Stop could be pressed";
  const Clock::time_point pressed = Clock::now();
  QMetaObject::invokeMethod(ui->stopButton, &QPushButton::click, Qt::QueuedConnection);
  QTRY_VERIFY_WITH_TIMEOUT(!ui->stopButton->isEnabled(), 10000);
  const Clock::time_point answered = Clock::now();
  EXPECT_LT(answered - pressed, 1s) << "Stop took " << Ms(answered - pressed) << " ms";
  EXPECT_TRUE(ui->addButton->isEnabled());
  EXPECT_FALSE(flooder.Ended()) << "the flood must outlast the test to prove anything";
  EXPECT_EQ(window_.Host()->ready, 0) << "the search must still run";

  QTRY_COMPARE_WITH_TIMEOUT(window_.Host()->ready.load(), 1, 10000);
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(ui->deviceList->model()->index(0, 1).data().toString().toStdString(), "KX-FLOOD");
  EXPECT_EQ(ui->deviceList->model()->index(0, 2).data().toString().toStdString(), IpToText(flooder.Address()));
}

struct ProgressCase {
  const char* name;
  int broadcastAll;
  int otherNetworks;  // every-network mode: networks besides the devices' own, where nobody answers
};

class SearchProgressTest : public MainWindowSearchTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(SearchProgressTest, ReachesTheWindowCoalescedAndEndsAtTheLastPosition) {
  const ProgressCase& row = GetParam();
  kxsim::TestBench bench(3);
  const std::uint32_t network = bench.AddressOf(0) & 0xFFFFFF00u;
  // 127.0.S.0/24 is never a bench's block, so these probes reach no other test's devices.
  std::vector<std::uint32_t> locals{network | 1};
  for (int s = 1; s <= row.otherNetworks; ++s) locals.push_back(TextToIp("127.0." + std::to_string(s) + ".1"));
  window_.SetLocalAddressSource(std::make_shared<LocalAddressSource>(FixedAddresses(locals)));
  const Ticks ticks(&window_);
  QProgressBar* bar = window_.Widgets()->progressBar;
  const int postedBefore = window_.Host()->ProgressEventsPosted();

  const Clock::time_point start = Clock::now();
  window_.StartSearch(network, network | 254, row.broadcastAll);
  QTRY_COMPARE_WITH_TIMEOUT(window_.Host()->ready.load(), 1, 30000);
  const Clock::time_point ended = Clock::now();
  const int posted = window_.Host()->ProgressEventsPosted() - postedBefore;

  // One event per 30 ms at most, and one for the end: not one per probe.
  EXPECT_LE(posted, 2 + (ended - start) / 30ms) << "in " << Ms(ended - start) << " ms";
  EXPECT_GE(posted, 1);
  QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 254, 2000);
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 254);
  QTRY_COMPARE_WITH_TIMEOUT(Rows(), 3, 5000);
  const Clock::duration stall = ticks.LongestGap(start, ended);
  EXPECT_LT(stall, 500ms) << "the event loop stood still for " << Ms(stall) << " ms";
}

INSTANTIATE_TEST_SUITE_P(Rows, SearchProgressTest,
                         ::testing::Values(ProgressCase{"WholeRange", 0, 0}, ProgressCase{"TwentySixNetworks", 1, 25}),
                         [](const ::testing::TestParamInfo<ProgressCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tavrel
