#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <set>
#include <sstream>
#include <thread>

#include "sim/test_bench.h"
#include "sim/udp_probe.h"

namespace kxsim::test {
namespace {

using Clock = std::chrono::steady_clock;

const Bytes kSearch = Frame(0x79, TextBytes("search"));

TEST(IpReport, ConfiguredDeviceReportsAtOnceAndThenEverySecond) {
  UdpProbe listener;
  DeviceSettings settings;
  settings.reportServerIp = kLocalHost;
  settings.reportServerPort = listener.Port();
  settings.reportServerTime = 1;
  TestBench bench(1, settings);
  auto first = listener.Receive(milliseconds(2000));
  ASSERT_TRUE(first);
  const auto firstAt = Clock::now();
  EXPECT_EQ(first->from, bench.AddressOf(0));
  EXPECT_EQ(first->fromPort, 64444) << "reports leave from the command socket";
  UdpProbe client;
  EXPECT_EQ(first->bytes, client.Ask(bench.AddressOf(0), kSearch)) << "a report is the search reply";
  auto second = listener.Receive(milliseconds(1500));
  ASSERT_TRUE(second);
  EXPECT_GE(Clock::now() - firstAt, milliseconds(900));
  EXPECT_EQ(second->bytes, first->bytes);
}

TEST(IpReport, ReportSettingsWrittenAndSavedStartTheReports) {
  UdpProbe listener;
  TestBench bench(1, {}, 20);
  EXPECT_FALSE(listener.Receive(milliseconds(100))) << "no report server configured";
  UdpProbe client;
  ASSERT_EQ(client.Ask(bench.AddressOf(0), Frame(0x02, {0})), (Bytes{0xFF, 0x02, 0x01, 0x00}));
  ASSERT_EQ(client.Ask(bench.AddressOf(0), Frame(0x08, Cat({U32(kLocalHost), U16(listener.Port()), {0}}))),
            (Bytes{0xFF, 0x08, 0x01, 0x00}));
  ASSERT_EQ(client.Ask(bench.AddressOf(0), Frame(0x0D, TextBytes("saver"))), (Bytes{0xFF, 0x0D, 0x01, 0x00}));
  ASSERT_TRUE(WaitUntil([&] { return !bench[0].Restarting(); }));
  EXPECT_FALSE(listener.Receive(milliseconds(150))) << "an interval of 0 never reports";

  ASSERT_EQ(client.Ask(bench.AddressOf(0), Frame(0x02, {0})), (Bytes{0xFF, 0x02, 0x01, 0x00}));
  ASSERT_EQ(client.Ask(bench.AddressOf(0), Frame(0x08, Cat({U32(kLocalHost), U16(listener.Port()), {1}}))),
            (Bytes{0xFF, 0x08, 0x01, 0x00}));
  EXPECT_FALSE(listener.Receive(milliseconds(100))) << "pending settings do not report";
  ASSERT_EQ(client.Ask(bench.AddressOf(0), Frame(0x0D, TextBytes("saver"))), (Bytes{0xFF, 0x0D, 0x01, 0x00}));
  auto report = listener.Receive(milliseconds(2000));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->bytes.size(), 26u);
  EXPECT_EQ(report->from, bench.AddressOf(0));
}

TEST(Scale, TwoHundredDevicesAllAnswerOneSearchSweep) {
  TestBench bench(200);
  UdpProbe probe;
  for (int i = 0; i < bench.size(); ++i) probe.Send(bench.AddressOf(i), kSearch);
  std::set<std::uint32_t> answered;
  while (answered.size() < 200) {
    auto reply = probe.Receive(milliseconds(1000));
    ASSERT_TRUE(reply) << answered.size() << " answered";
    const int index = static_cast<int>(reply->from - bench.AddressOf(0));
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 200);
    const std::string name = "KX-SIM-" + std::to_string(index);
    EXPECT_EQ(std::string(reply->bytes.begin() + 10, reply->bytes.begin() + 10 + static_cast<long>(name.size())), name);
    EXPECT_TRUE(answered.insert(reply->from).second) << "one reply per device";
  }
}

TEST(Scale, TwoHundredParallelClientsGetTheirOwnAnswers) {
  TestBench bench(200);
  std::atomic<int> good{0};
  std::latch ready(bench.size() + 1);
  std::vector<std::thread> clients;
  clients.reserve(static_cast<std::size_t>(bench.size()));
  for (int i = 0; i < bench.size(); ++i) {
    clients.emplace_back([&, i] {
      UdpProbe probe;
      ready.arrive_and_wait();
      for (int round = 0; round < 5; ++round) {
        const Bytes reply = probe.Ask(bench.AddressOf(i), Frame(0x82), milliseconds(1000));
        if (reply.size() == 23 && Bytes(reply.begin() + 4, reply.begin() + 8) == U32(bench.AddressOf(i))) ++good;
      }
    });
  }
  ready.arrive_and_wait();
  for (auto& client : clients) client.join();
  EXPECT_EQ(good, 1000);
}

TEST(Simulator, RefusesAddressesOffTheLoopbackAndAddressesInUse) {
  TestBench bench(1);
  Simulator sim;
  DeviceConfig config;
  config.address = 0xC0A80105;
  EXPECT_EQ(sim.AddDevice(config), nullptr);
  EXPECT_NE(sim.LastError().find("192.168.1.5 is not a 127.x address"), std::string::npos) << sim.LastError();
  config.address = bench.AddressOf(0);
  EXPECT_EQ(sim.AddDevice(config), nullptr);
  EXPECT_NE(sim.LastError().find("in use"), std::string::npos) << sim.LastError();
  EXPECT_TRUE(sim.Devices().empty());
}

TEST(Simulator, DeviceAddedWhileRunningIsServed) {
  TestBench bench(1);
  Device* added = bench.Sim().AddDevice({bench.SpareAddress(), {}, 0});
  ASSERT_NE(added, nullptr);
  UdpProbe probe;
  EXPECT_EQ(probe.Ask(bench.SpareAddress(), kSearch).size(), 26u);
  EXPECT_EQ(bench.Sim().Devices().size(), 2u);
}

TEST(Simulator, LogsEveryRequestWithAddressCodeAndBytes) {
  TestBench bench(1);
  std::ostringstream log;
  bench.Sim().SetLog(&log);
  UdpProbe probe;
  ASSERT_EQ(probe.Ask(bench.AddressOf(0), kSearch).size(), 26u);
  probe.Send(bench.AddressOf(0), {0xFF, 0x55, 0x00});
  ASSERT_TRUE(WaitUntil([&] { return bench[0].Requests().size() == 2; }));
  bench.Sim().SetLog(nullptr);
  const std::uint32_t a = bench.AddressOf(0);
  const std::string address = std::to_string(a >> 24) + "." + std::to_string(a >> 16 & 0xFF) + "." +
                              std::to_string(a >> 8 & 0xFF) + "." + std::to_string(a & 0xFF);
  EXPECT_EQ(log.str(), address + " 0x79 ff 79 07 73 65 61 72 63 68 00\n" + address + " 0x55 ff 55 00\n");
}

TEST(Simulator, StopEndsServiceAndStartResumesIt) {
  TestBench bench(1);
  UdpProbe probe;
  bench.Sim().Stop();
  EXPECT_TRUE(probe.Ask(bench.AddressOf(0), kSearch, milliseconds(100)).empty());
  bench.Sim().Start();
  EXPECT_EQ(probe.Receive(milliseconds(2000)).value_or(Datagram{}).bytes.size(), 26u)
      << "the waiting request is answered";
}

}  // namespace
}  // namespace kxsim::test
