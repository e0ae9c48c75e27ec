#include "search/search_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/ipv4_text.h"
#include "core/search/reply_flooder.h"
#include "search/search_reply.h"
#include "sim/test_bench.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

const std::vector<std::uint8_t> kSearchFrame{0xFF, 0x79, 0x07, 's', 'e', 'a', 'r', 'c', 'h', 0x00};

// Writes what the window would be told into one event list, together with the probes of a
// RecordingSocket, so the test sees which comes first.
class RecordingHost : public FlowHost {
 public:
  explicit RecordingHost(Events& events) : events_(events) {}
  void PostLog(const std::string& line, int) override { events_.push_back("log " + line); }
  void PostProgressRange(int low, int high) override {
    events_.push_back("range " + std::to_string(low) + ".." + std::to_string(high));
  }
  void PostProgress(int position) override {
    if (ready != 0) readyWhileProbing = true;
    events_.push_back("pos " + std::to_string(position));
  }
  void PostDeviceUpdate(std::shared_ptr<DeviceRecord>) override { events_.push_back("device"); }
  int ShowMessage(const std::string&, const std::string&, int) override { return 1; }
  void PostSearchEnded() override { events_.push_back(ready != 0 ? "ended" : "ended while not ready"); }

  bool readyWhileProbing = false;

 private:
  Events& events_;
};

// Keeps the probes instead of sending them, so the order of many addresses can be checked.
class RecordingSocket : public SearchSocket {
 public:
  explicit RecordingSocket(Events& events) : events_(events) {}
  int SendProbe(std::uint32_t address) override {
    events_.push_back("probe " + IpToText(address));
    return 0;
  }

 private:
  Events& events_;
};

std::string Host(const std::string& network, int n) { return network + "." + std::to_string(n); }

// The events of probing one network: a.b.c.first to a.b.c.last, the position after each probe.
void AppendProbes(Events& events, const std::string& network, int first, int last, int positionOfFirst) {
  for (int n = first; n <= last; ++n) {
    events.push_back("probe " + Host(network, n));
    events.push_back("pos " + std::to_string(positionOfFirst + n - first));
  }
}

struct RangeCase {
  const char* name;
  const char* start;
  const char* end;
  const char* network;  // the one probed: that of the end address
  int first;
  int last;
};

class RangeModeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeModeTest, ProbesEachHostInOrderAndPutsTheBarAtItsNumber) {
  const RangeCase& row = GetParam();
  Events events;
  RecordingHost host(events);
  RecordingSocket socket(events);
  RunSearchWorker({TextToIp(row.start), TextToIp(row.end), 0}, socket, FixedAddresses({TextToIp("127.99.0.1")}), host);

  Events expected{"range " + std::to_string(row.first) + ".." + std::to_string(row.last)};
  AppendProbes(expected, row.network, row.first, row.last, row.first);
  expected.push_back("ended");
  EXPECT_EQ(events, expected);
  EXPECT_FALSE(host.readyWhileProbing);
  EXPECT_EQ(host.ready, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RangeModeTest,
    ::testing::Values(RangeCase{"SingleAddress", "127.10.20.10", "127.10.20.10", "127.10.20", 10, 10},
                      RangeCase{"FewHosts", "127.10.20.200", "127.10.20.203", "127.10.20", 200, 203},
                      RangeCase{"HostZeroIsProbed", "127.10.20.0", "127.10.20.254", "127.10.20", 0, 254},
                      RangeCase{"NetworkOfTheEndAddress", "127.10.21.5", "127.10.20.6", "127.10.20", 5, 6}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(EveryNetworkModeTest, MakesThreePassesOverEachLocalNetwork) {
  Events events;
  RecordingHost host(events);
  RecordingSocket socket(events);
  RunSearchWorker({TextToIp("127.1.1.10"), TextToIp("127.1.1.20"), 1}, socket,
                  FixedAddresses({TextToIp("127.10.20.33"), TextToIp("127.30.40.1")}), host);

  Events expected;
  for (int pass = 0; pass < 3; ++pass) {
    for (const char* network : {"127.10.20", "127.30.40"}) {
      expected.push_back("range 0..254");
      expected.push_back("pos 0");
      AppendProbes(expected, network, 1, 254, 1);
    }
  }
  expected.push_back("ended");
  EXPECT_EQ(events, expected);
  EXPECT_FALSE(host.readyWhileProbing);
}

TEST(EveryNetworkModeTest, WithoutLocalAddressesEndsAtOnce) {
  Events events;
  RecordingHost host(events);
  RecordingSocket socket(events);
  RunSearchWorker({0, 0, 1}, socket, FixedAddresses({}), host);
  EXPECT_EQ(events, Events{"ended"});
  EXPECT_EQ(host.ready, 1);
}

// Replies that reach the search socket within a few seconds, by sender; a little time is left
// after the last expected one so that extra replies would be counted too.
std::map<std::uint32_t, int> RepliesBySender(SearchSocket& socket, int expected) {
  std::map<std::uint32_t, int> replies;
  SearchReplyBuffer buffer{};
  std::uint32_t sender = 0;
  int total = 0;
  const auto collect = [&](std::chrono::steady_clock::time_point deadline, bool stopAtExpected) {
    while (!(stopAtExpected && total >= expected)) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      if (socket.WaitReadable(left) && socket.ReceiveReply(buffer, sender)) {
        ++replies[sender];
        ++total;
      }
    }
  };
  collect(std::chrono::steady_clock::now() + 10s, true);
  collect(std::chrono::steady_clock::now() + 200ms, false);
  return replies;
}

std::uint32_t NetworkOf(kxsim::TestBench& bench) { return bench.AddressOf(0) & 0xFFFFFF00u; }

void ExpectProbes(kxsim::TestBench& bench, const std::map<std::uint32_t, int>& replies, int count) {
  for (int i = 0; i < bench.size(); ++i) {
    SCOPED_TRACE("device " + IpToText(bench.AddressOf(i)));
    const auto requests = bench[i].Requests();
    EXPECT_EQ(requests.size(), static_cast<std::size_t>(count));
    for (const auto& request : requests) EXPECT_EQ(request, kSearchFrame);
    const auto found = replies.find(bench.AddressOf(i));
    EXPECT_EQ(found == replies.end() ? 0 : found->second, count);
  }
}

TEST(SearchTrafficTest, RangeReachesEveryDeviceOnce) {
  kxsim::TestBench bench(3);
  SearchSocket socket;
  ASSERT_TRUE(socket.IsOpen());
  Events events;
  RecordingHost host(events);
  RunSearchWorker({NetworkOf(bench) | 1, NetworkOf(bench) | 254, 0}, socket, FixedAddresses({}), host);
  ExpectProbes(bench, RepliesBySender(socket, 3), 1);
  EXPECT_EQ(events.size(), 1 + 254 + 1u);
}

TEST(SearchTrafficTest, SingleAddressRangeReachesOnlyThatDevice) {
  kxsim::TestBench bench(9);
  ASSERT_EQ(bench.AddressOf(8) & 0xFF, 10u);
  SearchSocket socket;
  Events events;
  RecordingHost host(events);
  RunSearchWorker({bench.AddressOf(8), bench.AddressOf(8), 0}, socket, FixedAddresses({}), host);
  const auto replies = RepliesBySender(socket, 1);
  EXPECT_EQ(replies, (std::map<std::uint32_t, int>{{bench.AddressOf(8), 1}}));
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(bench[i].Requests().empty()) << i;
  EXPECT_EQ(bench[8].Requests().size(), 1u);
  EXPECT_EQ(events, (Events{"range 10..10", "pos 10", "ended"}));
}

TEST(SearchTrafficTest, EveryNetworkModeProbesEachDeviceThreeTimes) {
  kxsim::TestBench bench(3);
  SearchSocket socket;
  Events events;
  RecordingHost host(events);
  RunSearchWorker({0, 0, 1}, socket, FixedAddresses({NetworkOf(bench) | 1}), host);
  ExpectProbes(bench, RepliesBySender(socket, 9), 3);
}

TEST(SearchTrafficTest, EveryNetworkModeProbesEachLocalNetwork) {
  kxsim::TestBench first(2);
  kxsim::TestBench second(2);
  ASSERT_NE(NetworkOf(first), NetworkOf(second));
  SearchSocket socket;
  Events events;
  RecordingHost host(events);
  RunSearchWorker({0, 0, 1}, socket, FixedAddresses({NetworkOf(first) | 1, NetworkOf(second) | 77}), host);
  const auto replies = RepliesBySender(socket, 12);
  ExpectProbes(first, replies, 3);
  ExpectProbes(second, replies, 3);
  EXPECT_EQ(events.size(), 3 * 2 * (2 + 254 * 1) + 1u);
}

class CollectorTrafficTest : public test::TempHome {};

TEST_F(CollectorTrafficTest, DeviceAnsweringEveryPassIsListedOnceInAddressOrder) {
  kxsim::TestBench bench(3);
  SearchSocket socket;
  SearchCollector collector;
  Events events;
  RecordingHost host(events);
  RunSearchWorker({0, 0, 1}, socket, FixedAddresses({NetworkOf(bench) | 1}), host);
  collector.CollectUntil(socket, std::chrono::steady_clock::now() + 1s);

  ASSERT_EQ(collector.Records().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(collector.Records()[static_cast<std::size_t>(i)]->CurrentIp, bench.AddressOf(i));
    EXPECT_EQ(collector.Records()[static_cast<std::size_t>(i)]->DisplayName, "KX-SIM-" + std::to_string(i));
    EXPECT_EQ(bench[i].Requests().size(), 3u);
  }
}

// As the window does it: the worker probes on its own thread while this one takes the replies
// from the same socket as they arrive.
TEST_F(CollectorTrafficTest, RepliesAreTakenWhileTheWorkerStillProbes) {
  kxsim::TestBench bench(3);
  SearchSocket socket;
  ASSERT_TRUE(socket.IsOpen());
  SearchCollector collector;
  Events events;
  RecordingHost host(events);
  host.ready = 0;
  std::thread worker([&] { RunSearchWorker({0, 0, 1}, socket, FixedAddresses({NetworkOf(bench) | 1}), host); });
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while ((host.ready == 0 || collector.Records().size() < 3) && std::chrono::steady_clock::now() < deadline) {
    collector.CollectUntil(socket, std::chrono::steady_clock::now() + 20ms);
  }
  worker.join();

  ASSERT_EQ(collector.Records().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(collector.Records()[static_cast<std::size_t>(i)]->CurrentIp, bench.AddressOf(i));
    EXPECT_EQ(collector.Records()[static_cast<std::size_t>(i)]->DisplayName, "KX-SIM-" + std::to_string(i));
  }
  EXPECT_EQ(events.back(), "ended");
}

TEST_F(CollectorTrafficTest, FloodingDeviceCannotHoldTheCollectorPastItsDeadline) {
  test::ReplyFlooder flooder(5s);
  ASSERT_TRUE(flooder.IsOpen());
  SearchSocket socket;
  ASSERT_TRUE(socket.IsOpen());
  SearchCollector collector;
  Events events;
  RecordingHost host(events);
  RunSearchWorker({flooder.Address(), flooder.Address(), 0}, socket, FixedAddresses({}), host);
  const auto before = std::chrono::steady_clock::now();
  collector.CollectUntil(socket, before + 300ms);
  const auto spent = std::chrono::steady_clock::now() - before;

  EXPECT_GE(spent, 300ms);
  EXPECT_LT(spent, 3s) << "held by the flood";
  EXPECT_TRUE(flooder.Started());
  EXPECT_FALSE(flooder.Ended()) << "the flood must outlast the collection to prove anything";
  ASSERT_EQ(collector.Records().size(), 1u);
  EXPECT_EQ(collector.Records()[0]->CurrentIp, flooder.Address());
  EXPECT_EQ(collector.Records()[0]->DisplayName, "KX-FLOOD");
}

}  // namespace
}  // namespace tavrel
