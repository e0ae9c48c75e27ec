#include "tools/ip_report_listener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "app/flow_host.h"
#include "base/ipv4_text.h"
#include "lang/language.h"
#include "sim/test_bench.h"
#include "sim/udp_probe.h"
#include "support/log_host.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

using kxsim::test::Bytes;
using kxsim::test::UdpProbe;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const std::string kBeginLine = "开始监听IP报告";
const std::string kExitLine = "IP报告监听线程退出";

using test::LogHost;

// The 26-byte report layout: FF 79 17, MAC, port byte, name (10), version (6).
Bytes Report(const std::string& name, std::uint8_t portByte = 2, const std::string& version = "V2.1") {
  Bytes bytes{0xFF, 0x79, 0x17, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, portByte};
  for (std::size_t i = 0; i < 10; ++i) bytes.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
  for (std::size_t i = 0; i < 6; ++i) bytes.push_back(i < version.size() ? static_cast<std::uint8_t>(version[i]) : 0);
  return bytes;
}

// Sender addresses of their own, away from the simulator's blocks; any 127.x address is local.
constexpr std::uint32_t kSenderA = 0x7F3A0102;  // 127.58.1.2
constexpr std::uint32_t kSenderB = 0x7F3A0103;

class IpReportListenerTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
  }

  // The records handed over, waiting up to `timeout` for at least `count` of them.
  std::vector<DeviceRecordPtr> WaitForReports(std::size_t count, milliseconds timeout = milliseconds(2000)) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [&] { return reports_.size() >= count; });
    return reports_;
  }

  std::shared_ptr<LogHost> host_ = std::make_shared<LogHost>();
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<DeviceRecordPtr> reports_;
  IpReportListener listener_{host_, [this](DeviceRecordPtr record) {
                               const std::lock_guard lock(mutex_);
                               reports_.push_back(std::move(record));
                               arrived_.notify_all();
                             }};
};

TEST_F(IpReportListenerTest, ReportIsDecodedForItsSenderAndLogged) {
  ASSERT_TRUE(listener_.Start(0));
  EXPECT_FALSE(listener_.Ended());
  EXPECT_EQ(host_->Lines(), std::vector<std::string>{kBeginLine});
  UdpProbe sender(kSenderA);
  sender.Send(kxsim::test::kLocalHost, Report("KX-ONE", 0x42), listener_.BoundPort());

  const auto reports = WaitForReports(1);
  ASSERT_EQ(reports.size(), 1u);
  const DeviceRecord& record = *reports[0];
  EXPECT_EQ(IpToText(record.CurrentIp), "127.58.1.2");
  EXPECT_EQ(record.NameText(), "KX-ONE");
  EXPECT_EQ(record.DisplayName, "KX-ONE");
  EXPECT_EQ(record.MacText(), "00-11-22-33-44-55");
  EXPECT_EQ(record.VersionText(), "V2.1");
  EXPECT_EQ(record.PortCount, 2);
  EXPECT_EQ(record.ExtKind, 1);
  EXPECT_EQ(record.Ports.size(), 2u);
}

TEST_F(IpReportListenerTest, NameOutsideTheSeriesIsListedAllTheSame) {
  ASSERT_TRUE(listener_.Start(0));
  UdpProbe sender(kSenderA);
  sender.Send(kxsim::test::kLocalHost, Report("OTHER-DEV", 1, "V9"), listener_.BoundPort());
  const auto reports = WaitForReports(1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]->DisplayName, "OTHER-DEV");
  EXPECT_EQ(reports[0]->VersionText(), "V9");
}

TEST_F(IpReportListenerTest, OnlyReportLayoutsOfAtMost28BytesAreTaken) {
  struct Row {
    const char* what;
    Bytes datagram;
    bool taken;
  };
  Bytes length22 = Report("KX-22");
  length22[2] = 0x16;
  Bytes otherCode = Report("KX-7A");
  otherCode[1] = 0x7A;
  Bytes notFramed = Report("KX-FE");
  notFramed[0] = 0xFE;
  Bytes bytes28 = Report("KX-28");
  bytes28.resize(28, 0xAA);
  Bytes bytes29 = Report("KX-29");
  bytes29.resize(29, 0xAA);
  const Row rows[] = {
      {"FF 79 16", length22, false}, {"FF 7A 17", otherCode, false}, {"FE 79 17", notFramed, false},
      {"29 bytes", bytes29, false},  {"28 bytes", bytes28, true},    {"header only", {0xFF, 0x79, 0x17}, true},
  };
  ASSERT_TRUE(listener_.Start(0));
  UdpProbe sender(kSenderA);
  std::size_t expected = 0;
  for (const Row& row : rows) {
    sender.Send(kxsim::test::kLocalHost, row.datagram, listener_.BoundPort());
    // A closing report shows that everything sent before it has been looked at.
    sender.Send(kxsim::test::kLocalHost, Report("KX-MARK"), listener_.BoundPort());
    expected += row.taken ? 2 : 1;
    const auto reports = WaitForReports(expected);
    ASSERT_EQ(reports.size(), expected) << row.what;
    EXPECT_EQ(reports.back()->NameText(), "KX-MARK") << row.what;
    if (row.taken) {
      EXPECT_NE(reports[expected - 2]->NameText(), "KX-MARK") << row.what;
    }
  }
  const auto reports = WaitForReports(expected);
  EXPECT_EQ(reports[reports.size() - 4]->NameText(), "KX-28");
  EXPECT_EQ(reports[reports.size() - 2]->NameText(), "") << "a bare header decodes as zeros";
}

// Junk from two senders, one datagram after another, as a misbehaving host or an attack
// sends it: 1,400-byte datagrams (too long, even those framed like a report) and 10-byte ones
// that do not start FF 79 17. Runs until `count` datagrams are sent or `keepOn` is cleared.
void Flood(std::uint16_t port, int count, const std::atomic<bool>& keepOn = std::atomic<bool>{true}) {
  UdpProbe big(0x7F3A0201);    // 127.58.2.1
  UdpProbe small(0x7F3A0202);  // 127.58.2.2
  Bytes framedLong(1400, 0xA5);
  framedLong[0] = 0xFF;
  framedLong[1] = 0x79;
  framedLong[2] = 0x17;
  const Bytes plainLong(1400, 0x00);
  const Bytes shortOnes[] = {
      {0xFF, 0x79, 0x16, 0, 0, 0, 0, 0, 0, 0},
      {0xFF, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0},
      {0x00, 0x79, 0x17, 0, 0, 0, 0, 0, 0, 0},
  };
  for (int i = 0; i < count && keepOn; ++i) {
    if (i % 2 == 0) {
      big.Send(kxsim::test::kLocalHost, i % 4 == 0 ? framedLong : plainLong, port);
    } else {
      small.Send(kxsim::test::kLocalHost, shortOnes[(i / 2) % 3], port);
    }
  }
}

TEST_F(IpReportListenerTest, FloodOfJunkHidesNoReport) {
  ASSERT_TRUE(listener_.Start(0));
  const std::uint16_t port = listener_.BoundPort();
  Flood(port, 200000);
  // The kernel drops what a full receive queue cannot hold, whatever the listener does; a
  // moment without junk lets a listener that keeps up empty it.
  std::this_thread::sleep_for(milliseconds(100));
  UdpProbe device(kSenderA);
  device.Send(kxsim::test::kLocalHost, Report("KX-REAL"), port);

  // A listener that rests after every long datagram would still be working through the queue.
  const auto reports = WaitForReports(1, milliseconds(3000));
  ASSERT_EQ(reports.size(), 1u) << "the report was lost behind the junk";
  EXPECT_EQ(reports[0]->NameText(), "KX-REAL");
  EXPECT_EQ(reports[0]->CurrentIp, kSenderA);
  EXPECT_EQ(reports[0]->VersionText(), "V2.1");
}

TEST_F(IpReportListenerTest, StopIsSeenWhileJunkKeepsArriving) {
  ASSERT_TRUE(listener_.Start(0));
  std::atomic<bool> flooding{true};
  std::thread flood([&] { Flood(listener_.BoundPort(), std::numeric_limits<int>::max(), flooding); });
  std::this_thread::sleep_for(milliseconds(300));
  const auto start = Clock::now();
  listener_.StopAndWait();
  const auto took = Clock::now() - start;
  flooding = false;
  flood.join();
  EXPECT_LT(took, milliseconds(20 * IpReportListener::kReceiveTimeoutMs)) << "the flood starved the stop flag";
  EXPECT_EQ(host_->Lines(), (std::vector<std::string>{kBeginLine, kExitLine}));
  EXPECT_TRUE(WaitForReports(1, milliseconds(0)).empty());
}

TEST_F(IpReportListenerTest, StopIsSeenWithinOneReceiveWaitAndLogsTheExitLast) {
  ASSERT_TRUE(listener_.Start(0));
  const std::uint16_t port = listener_.BoundPort();
  std::this_thread::sleep_for(milliseconds(50));
  const auto start = Clock::now();
  listener_.StopAndWait();
  EXPECT_LT(Clock::now() - start, milliseconds(20 * IpReportListener::kReceiveTimeoutMs));
  EXPECT_TRUE(listener_.Ended());
  EXPECT_EQ(host_->Lines(), (std::vector<std::string>{kBeginLine, kExitLine}));
  // The port is free again once the thread has ended.
  TqSocket again(port, 6444, 0);
  EXPECT_TRUE(again.Open()) << again.LastErrorText;
}

TEST_F(IpReportListenerTest, RequestedStopReturnsAtOnceAndTheThreadEndsOnItsOwn) {
  ASSERT_TRUE(listener_.Start(0));
  const auto start = Clock::now();
  listener_.RequestStop();
  EXPECT_LT(Clock::now() - start, milliseconds(IpReportListener::kReceiveTimeoutMs / 2));
  ASSERT_TRUE(kxsim::test::WaitUntil([&] { return listener_.Ended(); }, milliseconds(1000)));
  EXPECT_EQ(host_->Lines().back(), kExitLine);
}

TEST_F(IpReportListenerTest, RestartAfterStopListensAgainOnTheSamePort) {
  ASSERT_TRUE(listener_.Start(0));
  const std::uint16_t port = listener_.BoundPort();
  listener_.RequestStop();
  ASSERT_TRUE(listener_.Start(port)) << listener_.LastErrorText();
  UdpProbe sender(kSenderB);
  sender.Send(kxsim::test::kLocalHost, Report("KX-AGAIN"), port);
  const auto reports = WaitForReports(1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(IpToText(reports[0]->CurrentIp), "127.58.1.3");
  EXPECT_EQ(host_->Lines(), (std::vector<std::string>{kBeginLine, kExitLine, kBeginLine}));
}

TEST_F(IpReportListenerTest, PortInUseFailsWithoutStartingAThread) {
  TqSocket holder(0, 6444, 0);
  ASSERT_TRUE(holder.Open());
  EXPECT_FALSE(listener_.Start(holder.BoundPort()));
  EXPECT_EQ(listener_.LastErrorText(), "绑定套接字失败");
  EXPECT_TRUE(listener_.Ended());
  EXPECT_TRUE(host_->Lines().empty());
  listener_.StopAndWait();  // nothing to wait for
  EXPECT_TRUE(host_->Lines().empty());
}

TEST_F(IpReportListenerTest, SimulatedDeviceReportingToTheListenerArrivesWithinItsInterval) {
  ASSERT_TRUE(listener_.Start(0));
  kxsim::DeviceSettings settings;
  settings.reportServerIp = kxsim::test::kLocalHost;
  settings.reportServerPort = listener_.BoundPort();
  settings.reportServerTime = 1;
  kxsim::TestBench bench(2, settings);
  const auto reports = WaitForReports(4, milliseconds(2500));
  ASSERT_GE(reports.size(), 4u) << "each device reports at once and again a second later";
  std::map<std::uint32_t, int> counts;
  for (const auto& record : reports) {
    ++counts[record->CurrentIp];
    const int index = static_cast<int>(record->CurrentIp - bench.AddressOf(0));
    EXPECT_EQ(record->NameText(), "KX-SIM-" + std::to_string(index));
  }
  EXPECT_GE(counts[bench.AddressOf(0)], 2);
  EXPECT_GE(counts[bench.AddressOf(1)], 2);
}

// The window's Start and Stop buttons pressed again and again while a device keeps reporting:
// each run logs its start and its end, and whatever arrives is decoded whole.
TEST_F(IpReportListenerTest, StartAndStopWhileReportsKeepArriving) {
  ASSERT_TRUE(listener_.Start(0));
  const std::uint16_t port = listener_.BoundPort();
  std::atomic<bool> sending{true};
  std::thread device([&] {
    UdpProbe sender(kSenderA);
    while (sending) {
      sender.Send(kxsim::test::kLocalHost, Report("KX-BUSY"), port);
      std::this_thread::sleep_for(milliseconds(1));
    }
  });
  constexpr int kRuns = 10;
  for (int run = 1; run < kRuns; ++run) {
    std::this_thread::sleep_for(milliseconds(20));
    if (run % 2 == 0) {
      listener_.StopAndWait();
    } else {
      listener_.RequestStop();
    }
    if (!listener_.Start(port)) {
      ADD_FAILURE() << listener_.LastErrorText();
      break;
    }
  }
  std::this_thread::sleep_for(milliseconds(20));
  listener_.StopAndWait();
  sending = false;
  device.join();

  const auto reports = WaitForReports(1, milliseconds(0));
  ASSERT_FALSE(reports.empty());
  for (const auto& record : reports) {
    EXPECT_EQ(record->NameText(), "KX-BUSY");
    EXPECT_EQ(record->CurrentIp, kSenderA);
  }
  std::vector<std::string> expected;
  for (int run = 0; run < kRuns; ++run) expected.insert(expected.end(), {kBeginLine, kExitLine});
  EXPECT_EQ(host_->Lines(), expected);
  EXPECT_TRUE(listener_.Ended());
}

}  // namespace
}  // namespace tavrel
