#include "protocol/commands.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/flow_host.h"
#include "lang/language.h"
#include "protocol/exchange.h"
#include "sim/test_bench.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

class RecordingHost : public FlowHost {
 public:
  void PostLog(const std::string& line, int) override { lines.push_back(line); }
  void PostProgressRange(int, int) override {}
  void PostProgress(int) override {}
  void PostDeviceUpdate(std::shared_ptr<DeviceRecord>) override {}
  int ShowMessage(const std::string&, const std::string&, int) override { return 1; }
  void PostSearchEnded() override {}
  std::vector<std::string> lines;
};

kxsim::DeviceSettings TwoPortSettings() {
  kxsim::DeviceSettings s;
  s.portCount = 2;
  s.extKind = 1;
  s.version = "V4.3";
  s.ipAllocType = 1;
  s.devIpMask = 0xFFFF0000;
  s.devIpGate = 0x7F000001;
  s.dnsServer1 = 0x08080808;
  s.dnsServer2 = 0x01010101;
  s.resEnable = 1;
  s.reportServerPort = 9000;
  s.reportServerTime = 0;
  s.password = "secret";
  s.ports.resize(2);
  s.ports[1].comBtv = 7;
  s.ports[1].comStop = 1;
  s.ports[1].comCheck = 2;
  s.ports[1].comNetMode = 1;
  s.ports[1].comNetLive = 30;
  s.ports[1].comNetPort = 5001;
  s.ports[1].comNetServerIp = 0xC0A8010A;
  s.ports[1].comNetServerPort = 9001;
  s.ports[1].comNetServerType = 1;
  const std::string host = "host.example";
  std::copy(host.begin(), host.end(), s.ports[1].comNetSerhttp.begin());
  s.extGroups = {kxsim::ExtGroupState{1, 2, 4000, 0x0A000001, 4001}};
  return s;
}

// A language in place, and devices on loopback addresses of this test's own.
class CommandsTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
    bench_ = std::make_unique<kxsim::TestBench>(1, TwoPortSettings());
    record_ = CreateDeviceRecord(bench_->AddressOf(0));
  }

  kxsim::Device& Device() { return (*bench_)[0]; }
  DeviceRecord& Record() { return *record_; }
  void ReadIdentity() { ASSERT_EQ(SearchDevice(Record()), 0) << Record().ResultText; }

  std::unique_ptr<kxsim::TestBench> bench_;
  DeviceRecordPtr record_;
};

TEST_F(CommandsTest, SearchDeviceDecodesTheReply) {
  ReadIdentity();
  EXPECT_EQ(Record().NameText(), "KX-SIM-0");
  EXPECT_EQ(Record().VersionText(), "V4.3");
  EXPECT_EQ(Record().PortCount, 2);
  EXPECT_EQ(Record().ExtKind, 1);
  EXPECT_EQ(Record().CurrentIp, bench_->AddressOf(0));
  ASSERT_FALSE(Device().Requests().empty());
  EXPECT_EQ(Device().Requests().back(), (Bytes{0xFF, 0x79, 7, 's', 'e', 'a', 'r', 'c', 'h', 0}));
  EXPECT_EQ(MakeResultText(Record(), 0), "搜索设备 成功");
}

TEST_F(CommandsTest, ReadCommandsFillTheRecord) {
  ReadIdentity();
  ASSERT_EQ(GetNetParams(Record()), 0);
  EXPECT_EQ(Record().DevIp, bench_->AddressOf(0));
  EXPECT_EQ(Record().IpMismatch, 0);
  EXPECT_EQ(Record().DevIpMask, 0xFFFF0000u);
  EXPECT_EQ(Record().ReportServerPort, 9000);
  ASSERT_EQ(GetResEnable(Record()), 0);
  EXPECT_EQ(Record().ResEnable, 1);
  ASSERT_EQ(GetDns(Record()), 0);
  EXPECT_EQ(Record().DnsServer1, 0x08080808u);
  EXPECT_EQ(Record().DnsServer2, 0x01010101u);
  ASSERT_EQ(GetComBase(Record(), 1), 0);
  ASSERT_EQ(GetComNet(Record(), 1), 0);
  ASSERT_EQ(GetComNetComm(Record(), 1), 0);
  const PortParams& p = Record().Ports[1];
  EXPECT_EQ(p.ComBtv, 7);
  EXPECT_EQ(p.ComDataLen, 8);
  EXPECT_EQ(p.ComCheck, 2);
  EXPECT_EQ(p.ComNetLive, 30);
  EXPECT_EQ(p.ComNetPort, 5001);
  EXPECT_EQ(p.ComNetServerIp, 0xC0A8010Au);
  EXPECT_EQ(p.ComNetServerPort, 9001);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.ComNetSerhttp.data())), "host.example");
  EXPECT_EQ(Record().OperationName, "获取串口2通信参数");
  ASSERT_EQ(GetExtParams(Record()), 0);
  ASSERT_EQ(Record().ExtCount(), 1);
  EXPECT_EQ(Record().ExtGroups[0].RemoteIp, 0x0A000001u);
}

TEST_F(CommandsTest, LockedWritesAreRefusedUntilUnlocked) {
  ReadIdentity();
  ASSERT_EQ(GetNetParams(Record()), 0);
  EXPECT_EQ(SetDns(Record()), 2);
  EXPECT_EQ(MakeResultText(Record(), 2), "DNS参数 失败");

  Record().SetUnlockPassword("wrong");
  EXPECT_NE(UnlockDevice(Record()), 0);
  EXPECT_EQ(Record().Unlocked, 0);
  Record().SetUnlockPassword("secret");
  EXPECT_EQ(UnlockDevice(Record()), 0);
  EXPECT_EQ(Record().Unlocked, 1);
  Record().DnsServer1 = 0x04040404;
  EXPECT_EQ(SetDns(Record()), 0);
  Record().Ports[0].ComBtv = 3;
  EXPECT_EQ(SetComBase(Record(), 0), 0);
  EXPECT_EQ(Device().Requests().back(), (Bytes{0xFF, 0x09, 6, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(SaveAndRestart(Record()), 0);
  EXPECT_EQ(Record().Unlocked, 0);
}

TEST_F(CommandsTest, SetNetParamsMovesCurrentIpOnlyWhenAccepted) {
  ReadIdentity();
  ASSERT_EQ(GetNetParams(Record()), 0);
  const std::uint32_t before = Record().CurrentIp;
  Record().DevIp = before + 1;
  EXPECT_EQ(SetNetParams(Record()), 2);  // locked
  EXPECT_EQ(Record().CurrentIp, before);
  EXPECT_EQ(Record().IpChanged, 0);

  Record().SetUnlockPassword("secret");
  ASSERT_EQ(UnlockDevice(Record()), 0);
  EXPECT_EQ(SetNetParams(Record()), 0);
  EXPECT_EQ(Record().CurrentIp, before + 1);
  EXPECT_EQ(Record().IpChanged, 1);
  EXPECT_EQ(Record().Link->PeerAddress, before);  // the flow still talks to the old address
}

TEST_F(CommandsTest, AnswerOnSecondTrySucceeds) {
  Device().SetFault(0x79, kxsim::Fault{.dropFirst = 1});
  const auto start = Clock::now();
  ReadIdentity();
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(800));
  EXPECT_EQ(Device().Requests().size(), 2u);
}

TEST_F(CommandsTest, StaleReplyIsDrainedNotTaken) {
  ReadIdentity();
  Device().SetFault(0x82, kxsim::Fault{.staleExtra = true});
  ASSERT_EQ(GetNetParams(Record()), 0);
  // The stale 23-byte copy of the last reply is waiting, or about to be: it must not pass as the
  // DNS reply.
  ASSERT_EQ(GetDns(Record()), 0) << Record().ResultText;
  EXPECT_EQ(Record().DnsServer1, 0x08080808u);
}

TEST_F(CommandsTest, UnansweredCommandFailsAfterThreeTries) {
  Device().SetFault(0x81, kxsim::Fault{.dropFirst = 3});
  const auto start = Clock::now();
  EXPECT_EQ(GetResEnable(Record()), 1);
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(3 * 800));
  EXPECT_LT(elapsed, std::chrono::milliseconds(3 * 850 + 1500));
  EXPECT_EQ(Record().ResultText, "接收数据失败");
  EXPECT_EQ(MakeResultText(Record(), 1), "获取设备复位功能 未知错误（接收数据失败）");
  EXPECT_EQ(MakeResultText(Record(), 1), "获取设备复位功能 未知错误（接收数据失败）") << "said once, not twice";
  EXPECT_EQ(Device().Requests().size(), 3u);
}

struct BadReplyCase {
  const char* name;
  std::uint8_t code;
  kxsim::Fault fault;
  const char* resultText;
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const BadReplyCase& c, std::ostream* out) { *out << c.name; }

class BadReplyTest : public CommandsTest, public ::testing::WithParamInterface<BadReplyCase> {};

TEST_P(BadReplyTest, FailsAndLeavesRecordUnchanged) {
  ReadIdentity();
  ASSERT_EQ(GetNetParams(Record()), 0);
  ASSERT_EQ(GetComNet(Record(), 0), 0);
  const std::uint32_t mask = Record().DevIpMask;
  const std::uint16_t port = Record().Ports[0].ComNetPort;
  Device().SetFault(GetParam().code, GetParam().fault);
  const int result = GetParam().code == 0x82 ? GetNetParams(Record()) : GetComNet(Record(), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Record().ResultText, GetParam().resultText);
  EXPECT_EQ(Record().DevIpMask, mask);
  EXPECT_EQ(Record().Ports[0].ComNetPort, port);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadReplyTest,
    ::testing::Values(BadReplyCase{"wrong_length", 0x82, kxsim::Fault{.lengthByte = 19}, "接收长度错误"},
                      BadReplyCase{"wrong_port", 0x84, kxsim::Fault{.portIndex = 1}, "接收长度错误"},
                      BadReplyCase{"too_long", 0x82, kxsim::Fault{.oversizeBy = 2}, "接收数据失败"}),
    [](const auto& info) { return std::string(info.param.name); });

// A datagram that stops short of the payload its own byte 2 announces is a length error: its
// missing fields would otherwise read as zeros and pass for the device's values.
TEST_F(CommandsTest, ShortDatagramIsALengthErrorAndChangesNothing) {
  ReadIdentity();
  ASSERT_EQ(GetNetParams(Record()), 0);
  ASSERT_EQ(GetComNetComm(Record(), 1), 0);
  ASSERT_EQ(GetExtParams(Record()), 0);
  ASSERT_EQ(GetResEnable(Record()), 0);
  const std::uint32_t mask = Record().DevIpMask;
  const std::uint16_t reportPort = Record().ReportServerPort;
  const auto serverName = Record().Ports[1].ComNetSerhttp;
  const int groups = Record().ExtCount();
  const std::uint8_t resEnable = Record().ResEnable;
  const struct {
    const char* what;
    std::uint8_t code;
    int truncateTo;
    int (*command)(DeviceRecord&);
  } rows[] = {
      {"network parameters cut to 12 bytes", 0x82, 12, GetNetParams},
      {"network parameters up to the address", 0x82, 8, GetNetParams},
      {"server name cut inside the name", 0x87, 9, [](DeviceRecord& r) { return GetComNetComm(r, 1); }},
      {"one group announced, six bytes of it", 0xE1, 10, GetExtParams},
      {"a status reply without its status byte", 0x81, 3, GetResEnable},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Device().SetFault(row.code, kxsim::Fault{.truncateTo = row.truncateTo});
    Device().ClearRequests();
    EXPECT_EQ(row.command(Record()), 1);
    EXPECT_EQ(Record().ResultText, "接收长度错误");
    EXPECT_EQ(Device().Requests().size(), 1u) << "a length error is not retried";
    Device().SetFault(row.code, kxsim::Fault{});
  }
  EXPECT_EQ(Record().DevIpMask, mask);
  EXPECT_EQ(Record().ReportServerPort, reportPort);
  EXPECT_EQ(Record().Ports[1].ComNetSerhttp, serverName);
  EXPECT_EQ(Record().ExtCount(), groups);
  EXPECT_EQ(Record().ResEnable, resEnable);
}

// Sends datagrams to the record's port from the device's own address, as a device answering
// late (or twice) would.
class FromTheDevice {
 public:
  explicit FromTheDevice(std::uint32_t deviceAddress) : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(deviceAddress);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0;
  }
  ~FromTheDevice() { ::close(fd_); }
  FromTheDevice(const FromTheDevice&) = delete;
  FromTheDevice& operator=(const FromTheDevice&) = delete;

  bool Bound() const { return bound_; }
  void Send(std::uint16_t port, const Bytes& datagram) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(0x7F000001);
    to.sin_port = htons(port);
    ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }

 private:
  int fd_;
  bool bound_ = false;
};

// While the device's own answer (ResEnable 1) is held back 300 ms, another datagram comes
// first: taken only when it cannot be a late reply to another command of this link.
TEST_F(CommandsTest, ADatagramBeforeTheReplyIsTakenOnlyWhenItCannotBeALateOne) {
  ReadIdentity();  // the link has sent the search command 0x79
  const struct {
    const char* what;
    Bytes datagram;
    int resEnable;
  } rows[] = {
      {"byte 1 names the search this link sent", {0xFF, 0x79, 1, 0}, 1},
      {"shorter than a frame header", {0xFF, 0x81}, 1},
      {"byte 1 names a command never sent", {0xFF, 0x55, 1, 0}, 0},
      {"byte 1 is this request's code", {0xFF, 0x81, 1, 0}, 0},
  };
  const FromTheDevice device(bench_->AddressOf(0));
  ASSERT_TRUE(device.Bound());
  Device().SetFault(0x81, kxsim::Fault{.delayMs = 300});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::thread early([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(120));
      device.Send(Record().Link->BoundPort(), row.datagram);
    });
    Record().ResEnable = 9;
    EXPECT_EQ(GetResEnable(Record()), 0) << Record().ResultText;
    early.join();
    EXPECT_EQ(Record().ResEnable, row.resEnable);
    std::this_thread::sleep_for(std::chrono::milliseconds(350));  // let the held-back answer land
  }
}

// A write's reply that comes twice, the copy 120 ms late, must not pass for the reply of the
// next command, which the device refuses after 300 ms.
TEST_F(CommandsTest, ADuplicateReplyIsNotTakenForTheNextCommands) {
  ReadIdentity();
  Record().SetUnlockPassword("secret");
  ASSERT_EQ(UnlockDevice(Record()), 0);
  Device().SetFault(0x05, kxsim::Fault{.staleExtra = true, .staleDelayMs = 120});
  Device().SetFault(0x06, kxsim::Fault{.delayMs = 300, .refuseStatus = 2});
  EXPECT_EQ(SetResEnable(Record()), 0);
  EXPECT_EQ(SetIpAllocType(Record()), 2);
}

TEST_F(CommandsTest, TheDrainTakesEveryQueuedDatagram) {
  ReadIdentity();
  const FromTheDevice device(bench_->AddressOf(0));
  ASSERT_TRUE(device.Bound());
  // Stale answers to this very command, all queued before it starts: one drained per try would
  // leave the others to pass for the reply.
  for (int i = 0; i < 5; ++i) device.Send(Record().Link->BoundPort(), {0xFF, 0x81, 1, 0});
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Record().ResEnable = 9;
  EXPECT_EQ(GetResEnable(Record()), 0);
  EXPECT_EQ(Record().ResEnable, 1);
}

TEST_F(CommandsTest, AFloodDoesNotHoldTheExchange) {
  ReadIdentity();
  const FromTheDevice device(bench_->AddressOf(0));
  ASSERT_TRUE(device.Bound());
  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    while (flooding) device.Send(Record().Link->BoundPort(), {0xFF, 0x79, 1, 0});
  });
  const auto start = Clock::now();
  const int result = GetResEnable(Record());
  const auto elapsed = Clock::now() - start;
  flooding = false;
  flood.join();
  EXPECT_EQ(result, 0) << Record().ResultText;
  EXPECT_EQ(Record().ResEnable, 1);
  EXPECT_LT(elapsed, std::chrono::seconds(3)) << "the drain and the wait keep their deadlines";
}

// An answer to an earlier copy of a command may still be on its way after a later try
// succeeded; the next request with that code waits it out instead of taking it.
TEST_F(CommandsTest, AnAnswerOwedByALaterTryIsNotTakenByTheNextSameCommand) {
  ReadIdentity();
  ASSERT_EQ(GetComBase(Record(), 0), 0);
  Device().SetFault(0x83, kxsim::Fault{.delayMs = 1300, .times = 1});
  const std::uint8_t firstPortBtv = Record().Ports[0].ComBtv;
  const std::uint8_t secondPortBtv = 7;
  ASSERT_NE(firstPortBtv, secondPortBtv);
  ASSERT_EQ(GetComBase(Record(), 0), 0);  // the second try's answer, at about 850 ms
  // The first try's answer comes at 1.3 s, while the next request would be waiting for its own
  // slower answer: a port-0 reply for port 1.
  Device().SetFault(0x83, kxsim::Fault{.delayMs = 700});
  Device().ClearRequests();
  EXPECT_EQ(GetComBase(Record(), 1), 0) << Record().ResultText;
  EXPECT_EQ(Record().Ports[1].ComBtv, secondPortBtv);
  EXPECT_EQ(Device().Requests().size(), 1u);
}

// A log line that would end in "unknown error" names why, and never with what an earlier
// command left behind.
TEST_F(CommandsTest, AnUnknownErrorNamesItsReason) {
  ReadIdentity();
  Record().ResultText = "left by an earlier command";
  Device().SetFault(0x0E, kxsim::Fault{.refuseStatus = 5});
  EXPECT_EQ(SetDns(Record()), 5);
  EXPECT_EQ(MakeResultText(Record(), 5), "DNS参数 未知错误（设备状态 5）");

  Record().ResultText = "left by an earlier command";
  Device().SetFault(0x0E, kxsim::Fault{.refuseStatus = 2});
  EXPECT_EQ(SetDns(Record()), 2);
  EXPECT_EQ(MakeResultText(Record(), 2), "DNS参数 失败") << "a refusal keeps its plain text";

  Device().SetFault(0x81, kxsim::Fault{.truncateTo = 3});
  EXPECT_EQ(GetResEnable(Record()), 1);
  EXPECT_EQ(MakeResultText(Record(), 1), "获取设备复位功能 未知错误（接收长度错误）");

  TempHome::WriteBytes(ExeDir() / "device.dll", "[remark]\ndevPre=ZZ\n");
  EXPECT_EQ(SearchDevice(Record()), 1);
  EXPECT_EQ(MakeResultText(Record(), 1), "搜索设备 未知错误（设备名称“KX-SIM-0”不带本系列的前缀）");
}

TEST_F(CommandsTest, OversizedSearchReplyFails) {
  Device().SetFault(0x79, kxsim::Fault{.oversizeBy = 2});  // 28 bytes for a 26-byte buffer
  EXPECT_EQ(SearchDevice(Record()), 1);
  EXPECT_EQ(Record().ResultText, "接收数据失败");
}

TEST_F(CommandsTest, ReplyFromAnotherHostIsIgnored) {
  ReadIdentity();
  Device().SetFault(0x81, kxsim::Fault{.delayMs = 300});
  // Another host sends a well-formed status reply to the record's port before the device answers.
  const int impostor = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(impostor, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(bench_->AddressOf(0) + 100);
  ASSERT_EQ(::bind(impostor, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
  std::thread sender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(0x7F000001);
    to.sin_port = htons(Record().Link->BoundPort());
    const std::uint8_t fake[] = {0xFF, 0x81, 1, 0x55};
    ::sendto(impostor, fake, sizeof fake, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  });
  EXPECT_EQ(GetResEnable(Record()), 0);
  sender.join();
  ::close(impostor);
  EXPECT_EQ(Record().ResEnable, 1);
}

TEST_F(CommandsTest, FirmwareUploadArrivesByteForByte) {
  ReadIdentity();
  RecordingHost host;
  Bytes image(1000);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  ASSERT_EQ(EnterFirmwareUpdate(Record(), &host), 0);
  EXPECT_EQ(Record().Link->ReceiveTimeout, 800);
  ASSERT_EQ(EraseFirmware(Record()), 0);
  EXPECT_EQ(Record().Link->ReceiveTimeout, 800);
  for (std::size_t offset = 0, number = 0; offset < image.size(); offset += 200, ++number) {
    const auto chunk = std::span(image).subspan(offset, std::min<std::size_t>(200, image.size() - offset));
    ASSERT_EQ(SendFirmwareData(Record(), static_cast<std::uint8_t>(number), chunk), 0) << number;
  }
  EXPECT_EQ(Record().OperationName, "发送固件数据第4个数据包");
  ASSERT_EQ(EndFirmwareUpdate(Record()), 0);
  EXPECT_EQ(Device().FirmwareImage(), image);
  EXPECT_TRUE(host.lines.empty());
}

TEST_F(CommandsTest, FirmwareCommandsRestoreTimeoutAndKeepExchangeCode) {
  ReadIdentity();
  RecordingHost host;
  Device().SetFault(0xFA, kxsim::Fault{.lengthByte = 2});
  EXPECT_EQ(EnterFirmwareUpdate(Record(), &host), 1);
  EXPECT_EQ(Record().ResultText, "接收长度错误");
  EXPECT_EQ(Record().Link->ReceiveTimeout, 800);

  // A send that fails returns the exchange's own code and writes the reason to the log.
  Record().Link->PeerPort = 0;
  EXPECT_EQ(EnterFirmwareUpdate(Record(), &host), 1);
  EXPECT_EQ(Record().ResultText, "发送数据失败");
  ASSERT_EQ(host.lines.size(), 1u);
  EXPECT_EQ(host.lines[0], "发送数据失败");
  EXPECT_EQ(Record().Link->ReceiveTimeout, 800);
}

TEST_F(CommandsTest, BadFirmwarePacketIsRefusedByTheDevice) {
  ReadIdentity();
  ASSERT_EQ(EnterFirmwareUpdate(Record(), nullptr), 0);
  ASSERT_EQ(EraseFirmware(Record()), 0);
  const std::uint8_t chunk[] = {1, 2, 3};
  EXPECT_NE(SendFirmwareData(Record(), 5, chunk), 0);  // out of sequence
}

TEST(TqSocketTest, TimesOutWithoutSpinning) {
  TqSocket socket(0, kDevicePort, 0x7F000001);
  ASSERT_TRUE(socket.Open());
  EXPECT_NE(socket.BoundPort(), 0);
  std::uint8_t buffer[16];
  std::uint32_t sender = 0;
  const auto start = Clock::now();
  const std::clock_t cpuStart = std::clock();
  EXPECT_EQ(socket.Receive(sender, buffer, sizeof buffer), TimeoutResult);
  const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(800));
  EXPECT_LT(cpuSeconds, 0.4);  // a spin of short polls would burn the whole 0.8 s
  EXPECT_TRUE(socket.Open());  // a second Open replaces the socket
}

}  // namespace
}  // namespace tavrel
