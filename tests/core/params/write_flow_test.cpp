#include "params/write_flow.h"

#include <chrono>
#include <numeric>
#include <thread>

#include "flow_fixture.h"
#include "params/read_flow.h"

namespace tavrel::test {
namespace {

using namespace std::chrono_literals;

Bytes U32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes Frame(std::uint8_t code, const Bytes& payload) {
  return Cat({{0xFF, code, static_cast<std::uint8_t>(payload.size())}, payload});
}

template <typename Predicate>
bool WaitUntil(Predicate done) {
  for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// Every position from 1 to the top of the range, then the top again before the save.
std::vector<int> EveryPosition(int high) {
  std::vector<int> positions(static_cast<std::size_t>(high));
  std::iota(positions.begin(), positions.end(), 1);
  positions.push_back(high);
  return positions;
}

class WriteFlowTest : public FlowTest {
 protected:
  // Reads the device as the window would before a write, then unlocks it.
  void ReadAndUnlock(const kxsim::DeviceSettings& settings) {
    StartDiscovered(settings);
    RecordingHost readHost;
    ASSERT_EQ(ReadAllParams(Record(), readHost, true), 0) << Record().ResultText;
    Record().SetUnlockPassword(settings.password);
    ASSERT_EQ(UnlockDevice(Record()), 0);
    Device().ClearRequests();
    host_.ready = 0;
  }
};

TEST_F(WriteFlowTest, TwoPortsWithGroupsAndMacSendSeventeenCommandsAsEncoded) {
  ReadAndUnlock(Settings(2, 1));
  DeviceRecord& r = Record();
  const std::uint32_t address = bench_->AddressOf(0);
  const std::string name = "KX-NEW";
  r.DevName.fill(0);
  std::copy(name.begin(), name.end(), r.DevName.begin());
  r.DevMac = {0x02, 0x4B, 1, 2, 3, 4};
  r.ResEnable = 0;
  r.IpAllocType = 1;
  r.DevIpMask = 0xFFFFFF00;
  r.DevIpGate = 0x7F000001;
  r.DnsServer1 = 0x08080808;
  r.DnsServer2 = 0x01010101;
  r.ReportServerIp = 0xC0A80109;
  r.ReportServerPort = 9999;
  r.ReportServerTime = 5;
  r.ExtGroups = {ExtGroup{1, 2, 4000, 0x0A000001, 4001}};
  r.Ports[0] = PortParams{7, 8, 1, 2, 1, 30, 5001, 0xC0A8010A, 9001, 1, {'a', '.', 'i', 'o'}, 1, 0};
  r.Ports[1] = PortParams{3, 7, 0, 0, 0, 1, 0, 0, 0, 0, {}, 1, 0};
  host_.allowMacChange = 1;

  ASSERT_EQ(WriteConfig(r, host_), 0) << r.ResultText;

  Bytes serverName = {'a', '.', 'i', 'o'};
  serverName.resize(30, 0);
  const std::vector<Bytes> expected = {
      Frame(0x03, {'K', 'X', '-', 'N', 'E', 'W'}),
      Frame(0x04, {0x02, 0x4B, 1, 2, 3, 4}),
      Frame(0x05, {0}),
      Frame(0x06, {1}),
      Frame(0x07, Cat({U32(address), U32(0xFFFFFF00), U32(0x7F000001)})),
      Frame(0x06, {1}),
      Frame(0x0E, Cat({U32(0x08080808), U32(0x01010101)})),
      Frame(0x08, Cat({U32(0xC0A80109), {0x27, 0x0F, 5}})),
      Frame(0x0B, {'p', 'w', 0}),
      Frame(0x71, Cat({{1, 1, 2, 0x0F, 0xA0}, U32(0x0A000001), {0x0F, 0xA1}})),
      Frame(0x09, {0, 0, 7, 8, 1, 2}),
      Frame(0x0A, Cat({{0, 1, 30, 0x13, 0x89}, U32(0xC0A8010A), {0x23, 0x29}})),
      Frame(0x0F, Cat({{0, 1}, serverName})),
      Frame(0x09, {1, 0, 3, 7, 0, 0}),
      Frame(0x0A, Cat({{1, 0, 1, 0, 0}, U32(0), {0, 0}})),
      Frame(0x0F, Cat({{1, 0}, Bytes(30, 0)})),
      Frame(0x0D, {'s', 'a', 'v', 'e', 'r', 0}),
  };
  EXPECT_EQ(Device().Requests(), expected);

  ASSERT_EQ(host_.lines.size(), 18u);
  EXPECT_EQ(host_.lines.front(), "开始保存配置……");
  EXPECT_EQ(host_.lines[4], "设置设备获取IP方式 成功");
  EXPECT_EQ(host_.lines[5], "设备IP地址等网络参数 成功");
  EXPECT_EQ(host_.lines[6], "设置设备获取IP方式 成功");
  EXPECT_EQ(host_.lines[13], "串口1网络通信参数 成功");
  EXPECT_EQ(host_.lines.back(), "保存设置并重启 成功");
  EXPECT_EQ(host_.ranges, (std::vector<std::pair<int, int>>{{1, 16}}));
  EXPECT_EQ(host_.positions, EveryPosition(16));
  EXPECT_EQ(host_.updates, 1);
  EXPECT_FALSE(host_.updateHadRecord);
  EXPECT_EQ(host_.refreshed, &r) << "the refresh names the record written";
  EXPECT_EQ(host_.ready, 1);
  EXPECT_EQ(r.Unlocked, 0);
  EXPECT_EQ(r.IpChanged, 0);

  // The device runs the new settings once it has restarted.
  ASSERT_TRUE(WaitUntil([&] { return !Device().Restarting() && Device().Running().name == name; }));
  const kxsim::DeviceSettings running = Device().Running();
  EXPECT_EQ(running.mac, r.DevMac);
  EXPECT_EQ(running.dnsServer1, 0x08080808u);
  EXPECT_EQ(running.reportServerPort, 9999);
  EXPECT_EQ(running.ports[0].comNetLive, 30);
  EXPECT_EQ(running.ports[1].comDataLen, 7);
  EXPECT_EQ(running.extGroups, (std::vector<kxsim::ExtGroupState>{{1, 2, 4000, 0x0A000001, 4001}}));
}

struct WriteCase {
  const char* name;
  int ports;
  int extKind;
  bool allowMac;
  std::vector<int> codes;
  int high;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class WriteSequenceTest : public WriteFlowTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteSequenceTest, SendsTheFixedOrder) {
  const WriteCase& c = GetParam();
  ReadAndUnlock(Settings(c.ports, c.extKind));
  host_.allowMacChange = c.allowMac ? 1 : 0;
  ASSERT_EQ(WriteConfig(Record(), host_), 0) << Record().ResultText;
  EXPECT_EQ(ReceivedCodes(), c.codes);
  EXPECT_EQ(host_.lines.size(), c.codes.size() + 1);
  EXPECT_EQ(host_.ranges, (std::vector<std::pair<int, int>>{{1, c.high}}));
  EXPECT_EQ(host_.positions, EveryPosition(c.high));
  EXPECT_EQ(host_.updates, 1);
  EXPECT_EQ(host_.ready, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteSequenceTest,
    ::testing::Values(WriteCase{"two_ports_groups_mac",
                                2,
                                1,
                                true,
                                {0x03, 0x04, 0x05, 0x06, 0x07, 0x06, 0x0E, 0x08, 0x0B, 0x71, 0x09, 0x0A, 0x0F, 0x09,
                                 0x0A, 0x0F, 0x0D},
                                16},
                      WriteCase{"four_ports_groups_no_mac",
                                4,
                                1,
                                false,
                                {0x03, 0x05, 0x06, 0x07, 0x06, 0x08, 0x0B, 0x71, 0x09, 0x0A, 0x09, 0x0A, 0x09, 0x0A,
                                 0x09, 0x0A, 0x0D},
                                22},
                      WriteCase{"no_ports", 0, 0, false, {0x03, 0x05, 0x06, 0x07, 0x06, 0x0E, 0x08, 0x0B, 0x0D}, 10},
                      WriteCase{
                          "three_ports_kind_three_mac",
                          3,
                          3,
                          true,
                          {0x03, 0x04, 0x05, 0x06, 0x07, 0x06, 0x08, 0x0B, 0x09, 0x0A, 0x09, 0x0A, 0x09, 0x0A, 0x0D},
                          19}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriteFlowTest, KindTwoGroupsAreReadButNotWritten) {
  StartDiscovered(Settings(2, 2));
  RecordingHost readHost;
  ASSERT_EQ(ReadAllParams(Record(), readHost, true), 0);
  EXPECT_EQ(ReceivedCodes().back(), 0xE1);
  ASSERT_EQ(Record().ExtCount(), 1);
  EXPECT_EQ(Record().ExtGroups[0].LocalPort, 4000);

  Record().SetUnlockPassword("pw");
  ASSERT_EQ(UnlockDevice(Record()), 0);
  Device().ClearRequests();
  ASSERT_EQ(WriteConfig(Record(), host_), 0);
  const std::vector<int> codes = ReceivedCodes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x71), 0);
  EXPECT_EQ(codes.size(), 15u);
}

TEST_F(WriteFlowTest, RefusedDnsStopsBeforeTheSave) {
  ReadAndUnlock(Settings(2, 1));
  Device().SetFault(0x0E, kxsim::Fault{.refuseStatus = 2});
  host_.allowMacChange = 1;
  EXPECT_EQ(WriteConfig(Record(), host_), 2);

  EXPECT_EQ(ReceivedCodes(), (std::vector<int>{0x03, 0x04, 0x05, 0x06, 0x07, 0x06, 0x0E}));
  ASSERT_EQ(host_.lines.size(), 1u + 7u);  // no summary line
  EXPECT_EQ(host_.lines.back(), "DNS参数 失败");
  EXPECT_EQ(host_.positions, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));  // the bar stays where it was
  EXPECT_EQ(host_.updates, 0);
  EXPECT_EQ(host_.ready, 1);
  EXPECT_EQ(Record().Unlocked, 1);
  EXPECT_FALSE(Device().Restarting());
}

// SetResEnable's reply comes twice, the copy 120 ms late, while the device takes 300 ms to
// refuse SetIpAllocType: the copy is not that refusal's answer.
TEST_F(WriteFlowTest, ADuplicateReplyIsNotBlamedOnTheNextCommand) {
  ReadAndUnlock(Settings(2, 1));
  Device().SetFault(0x05, kxsim::Fault{.staleExtra = true, .staleDelayMs = 120});
  Device().SetFault(0x06, kxsim::Fault{.delayMs = 300, .refuseStatus = 2});
  EXPECT_EQ(WriteConfig(Record(), host_), 2);
  EXPECT_EQ(ReceivedCodes(), (std::vector<int>{0x03, 0x05, 0x06}));
  EXPECT_EQ(host_.lines.back(), "设置设备获取IP方式 失败");
}

TEST_F(WriteFlowTest, AStopRequestEndsAfterTheCurrentCommandWithoutSaving) {
  ReadAndUnlock(Settings(2, 1));
  host_.onProgress = [&](int position) {
    if (position == 5) host_.stopRequested = 1;  // as SetNetParams goes out
  };
  EXPECT_EQ(WriteConfig(Record(), host_), kFlowStopped);
  EXPECT_EQ(ReceivedCodes(), (std::vector<int>{0x03, 0x05, 0x06, 0x07}));
  EXPECT_EQ(host_.lines.back(), "已按要求在当前命令完成后停止");
  EXPECT_EQ(host_.updates, 0);
  EXPECT_EQ(host_.ready, 1);
  EXPECT_FALSE(Device().Restarting());
}

struct MoveCase {
  const char* name;
  int failing;  // command code refused by the device, -1 for none
  int result;
  bool moved;
};

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class AddressMoveTest : public WriteFlowTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(AddressMoveTest, CurrentIpFollowsOnlyASavedAddress) {
  const MoveCase& c = GetParam();
  ReadAndUnlock(Settings(1, 0));
  const std::uint32_t before = Record().CurrentIp;
  const std::uint32_t target = bench_->SpareAddress();
  Record().DevIp = target;
  if (c.failing >= 0) Device().SetFault(static_cast<std::uint8_t>(c.failing), kxsim::Fault{.refuseStatus = 2});

  EXPECT_EQ(WriteConfig(Record(), host_), c.result);
  EXPECT_EQ(Record().CurrentIp, c.moved ? target : before);
  EXPECT_EQ(Record().IpChanged, c.moved ? 1 : 0);
  EXPECT_EQ(Record().Link->PeerAddress, before);  // the window moves the Link, not the flow
  EXPECT_EQ(host_.ready, 1);
  if (c.moved) {
    ASSERT_TRUE(WaitUntil([&] { return !Device().Restarting() && Device().Address() == target; }));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressMoveTest,
                         ::testing::Values(MoveCase{"later_command_refused", 0x08, 2, false},
                                           MoveCase{"save_refused", 0x0D, 2, false}, MoveCase{"saved", -1, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriteFlowTest, WorkerHoldsTheRecordBusyAndSkipsABusyOne) {
  ReadAndUnlock(Settings(1, 0));
  auto host = std::make_shared<RecordingHost>();
  {
    const BusyGuard other(Record());
    host->ready = 0;
    LaunchWriteWorker(record_, host).join();
    EXPECT_TRUE(Device().Requests().empty());
    EXPECT_TRUE(host->lines.empty());
    EXPECT_EQ(host->ready, 1);
    EXPECT_TRUE(Record().busy);
  }
  host->ready = 0;
  std::thread worker = LaunchWriteWorker(record_, host);
  worker.join();
  EXPECT_FALSE(Record().busy);
  EXPECT_EQ(host->lines.back(), "保存设置并重启 成功");
  EXPECT_EQ(host->ready, 1);
}

}  // namespace
}  // namespace tavrel::test
