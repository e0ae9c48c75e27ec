#include <gtest/gtest.h>

#include "sim/test_bench.h"
#include "sim/udp_probe.h"

namespace kxsim::test {
namespace {

// A device whose every read field holds a distinct value, so a byte in the wrong place shows.
DeviceSettings Configured() {
  DeviceSettings s;
  s.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  s.name = "KX-ABCDEFG";  // exactly 10 bytes: no terminating zero on the wire
  s.version = "V2.31a";
  s.portCount = 2;
  s.extKind = 3;
  s.ipAllocType = 1;
  s.devIp = 0x0A010203;
  s.devIpMask = 0xFFFF0000;
  s.devIpGate = 0x0A0100FE;
  s.dnsServer1 = 0x08080808;
  s.dnsServer2 = 0x01020304;
  s.resEnable = 0;
  s.reportServerIp = 0xC0A80164;
  s.reportServerPort = 0x1234;
  s.reportServerTime = 7;
  s.ports.resize(2);
  s.ports[1].comBtv = 7;
  s.ports[1].comDataLen = 7;
  s.ports[1].comStop = 1;
  s.ports[1].comCheck = 2;
  s.ports[1].comNetMode = 2;
  s.ports[1].comNetLive = 9;
  s.ports[1].comNetPort = 0x1F90;
  s.ports[1].comNetServerIp = 0xC0A80002;
  s.ports[1].comNetServerPort = 0x2710;
  s.ports[0].comNetServerType = 1;
  for (std::size_t i = 0; i < 30; ++i) s.ports[0].comNetSerhttp[i] = static_cast<std::uint8_t>('a' + i % 26);
  s.extGroups = {{1, 2, 0x0102, 0x7F000009, 0x0304}, {0, 1, 0xFFFF, 0xC0A80001, 0x0050}};
  return s;
}

class ReadCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = bench_.Sim().AddDevice({bench_.SpareAddress(), Configured(), 30});
    ASSERT_NE(device_, nullptr) << bench_.Sim().LastError();
    address_ = bench_.SpareAddress();
  }

  TestBench bench_{1};
  Device* device_ = nullptr;
  std::uint32_t address_ = 0;
  UdpProbe probe_;
};

TEST_F(ReadCommands, SearchReplyCarriesIdentityFromTheDeviceAddress) {
  probe_.Send(address_, Frame(0x79, TextBytes("search")));
  auto reply = probe_.Receive();
  ASSERT_TRUE(reply);
  const Bytes expected = Cat({{0xFF, 0x79, 0x17, 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0xC2},
                              TextBytes("KX-ABCDEFG", false),
                              TextBytes("V2.31a", false)});
  EXPECT_EQ(reply->bytes, expected);
  EXPECT_EQ(reply->from, address_);
  EXPECT_EQ(reply->fromPort, 64444);
}

TEST_F(ReadCommands, SearchReplyPadsShortTextsWithZeros) {
  const Bytes reply = probe_.Ask(bench_.AddressOf(0), Frame(0x79, TextBytes("search")));
  ASSERT_EQ(reply.size(), 26u);
  const auto mac = DefaultMac(bench_.AddressOf(0));
  EXPECT_EQ(Bytes(reply.begin() + 3, reply.begin() + 9), Bytes(mac.begin(), mac.end()));
  EXPECT_EQ(reply[9], 0x01);  // one port, no extended groups
  EXPECT_EQ(Bytes(reply.begin() + 10, reply.end()),
            Cat({TextBytes("KX-SIM-0", false), {0, 0}, TextBytes("V1.0", false), {0, 0}}));
}

TEST_F(ReadCommands, ReadRepliesCarryTheRunningSettings) {
  Bytes serhttp;
  for (std::size_t i = 0; i < 30; ++i) serhttp.push_back(static_cast<std::uint8_t>('a' + i % 26));
  const struct {
    const char* what;
    Bytes request;
    Bytes reply;
  } rows[] = {
      {"reset button", Frame(0x81), {0xFF, 0x81, 0x01, 0x00}},
      {"network", Frame(0x82),
       Cat({{0xFF, 0x82, 0x14, 0x01},
            U32(0x0A010203),
            U32(0xFFFF0000),
            U32(0x0A0100FE),
            U32(0xC0A80164),
            U16(0x1234),
            {7}})},
      {"dns", Frame(0x86), Cat({{0xFF, 0x86, 0x08}, U32(0x08080808), U32(0x01020304)})},
      {"serial line of port 1 (data bits as stored)", Frame(0x83, {1}), {0xFF, 0x83, 0x05, 1, 7, 7, 1, 2}},
      {"serial line of port 0 (defaults)", Frame(0x83, {0}), {0xFF, 0x83, 0x05, 0, 0, 8, 0, 0}},
      {"network side of port 1", Frame(0x84, {1}),
       Cat({{0xFF, 0x84, 0x0B, 1, 2, 9}, U16(0x1F90), U32(0xC0A80002), U16(0x2710)})},
      {"server name of port 0, all 30 bytes", Frame(0x87, {0}), Cat({{0xFF, 0x87, 0x20, 0, 1}, serhttp})},
      {"extended groups", Frame(0xE1),
       Cat({{0xFF, 0xE1, 21, 2, 1, 2},
            U16(0x0102),
            U32(0x7F000009),
            U16(0x0304),
            {0, 1},
            U16(0xFFFF),
            U32(0xC0A80001),
            U16(0x0050)})},
      {"serial line of a port the device lacks", Frame(0x83, {2}), {0xFF, 0x83, 0x02, 2, 3}},
      {"network side of a port the device lacks", Frame(0x84, {63}), {0xFF, 0x84, 0x02, 63, 3}},
      {"server name of a port the device lacks", Frame(0x87, {2}), {0xFF, 0x87, 0x02, 2, 3}},
      {"read with an unexpected payload", Frame(0x81, {0}), {0xFF, 0x81, 0x01, 0x01}},
      {"per-port read without an index", Frame(0x83), {0xFF, 0x83, 0x01, 0x01}},
      {"length byte that disagrees with the datagram", {0xFF, 0x82, 0x01}, {0xFF, 0x82, 0x01, 0x01}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(probe_.Ask(address_, row.request), row.reply);
  }
}

TEST_F(ReadCommands, DevIpDefaultsToTheListeningAddress) {
  const Bytes reply = probe_.Ask(bench_.AddressOf(0), Frame(0x82));
  ASSERT_EQ(reply.size(), 23u);
  EXPECT_EQ(Bytes(reply.begin() + 4, reply.begin() + 8), U32(bench_.AddressOf(0)));
  EXPECT_EQ(bench_[0].Running().devIp, bench_.AddressOf(0));
}

TEST_F(ReadCommands, DatagramsThatAreNotRequestsGetNoAnswerButAreRecorded) {
  const Bytes ignored[] = {
      Frame(0x79, TextBytes("serch")),                      // not the search text
      {0xFE, 0x79, 0x07, 's', 'e', 'a', 'r', 'c', 'h', 0},  // wrong start byte
      Frame(0x55),                                          // a code the device does not know
      {0xFF, 0x81},                                         // shorter than a frame
  };
  for (const Bytes& request : ignored) probe_.Send(address_, request);
  EXPECT_FALSE(probe_.Receive(milliseconds(150)));
  EXPECT_EQ(device_->Requests(), std::vector<Bytes>(std::begin(ignored), std::end(ignored)));
  device_->ClearRequests();
  EXPECT_TRUE(device_->Requests().empty());
}

}  // namespace
}  // namespace kxsim::test
