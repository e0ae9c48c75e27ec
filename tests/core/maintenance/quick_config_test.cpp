/*
 * Checks how one set of quick configuration values is read from a device record and written back
 * to its ports. The first tests fix the step arithmetic for ports and peer addresses, which the
 * apply tests then rely on. QuickConfigFromRecord fills the values, a test edits them and
 * ApplyQuickConfig writes the groups whose flags are set: network, serialBase and serialNet.
 * FourPorts gives a known starting record, so a field that should stay untouched can be compared
 * with its old value.
 */
#include "maintenance/quick_config.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ipv4_text.h"

namespace tavrel {
namespace {

struct StepRow {
  std::uint32_t base;
  int step;
  std::vector<std::uint16_t> ports;
};

// Port i is the base plus i times the step, cut to 16 bits: a base of 70000 becomes 4464, and a
// step of 65546 acts as 10. In the last row 3 x -2,000,000,000 no longer fits 32 bits, yet the
// result has to be 21872, so the product must not overflow on the way.
TEST(QuickConfigArithmetic, PortStepsWrapAtSixteenBits) {
  const StepRow rows[] = {
      {4001, 1, {4001, 4002, 4003, 4004}},
      {0, -1, {0, 65535, 65534, 65533}},
      {65535, 1, {65535, 0, 1, 2}},
      {100, 0, {100, 100, 100, 100}},
      {4001, 65536 + 10, {4001, 4011, 4021, 4031}},
      {70000, -2000000000, {4464, 32112, 59760, 21872}},
  };
  for (const StepRow& row : rows) {
    for (int i = 0; i < static_cast<int>(row.ports.size()); ++i) {
      EXPECT_EQ(SteppedPort(row.base, row.step, i), row.ports[static_cast<std::size_t>(i)])
          << row.base << " step " << row.step << " port " << i;
    }
  }
}

struct AddressRow {
  const char* base;
  int step;
  std::vector<const char*> addresses;
};

TEST(QuickConfigArithmetic, PeerAddressStepsWrapTheLastOctetWithoutCarry) {
  const AddressRow rows[] = {
      {"192.168.1.254", 1, {"192.168.1.254", "192.168.1.255", "192.168.1.0", "192.168.1.1"}},
      {"10.0.0.1", -1, {"10.0.0.1", "10.0.0.0", "10.0.0.255", "10.0.0.254"}},
      {"10.0.0.7", 256, {"10.0.0.7", "10.0.0.7", "10.0.0.7"}},
      {"172.16.9.10", 100, {"172.16.9.10", "172.16.9.110", "172.16.9.210", "172.16.9.54"}},
  };
  for (const AddressRow& row : rows) {
    for (int i = 0; i < static_cast<int>(row.addresses.size()); ++i) {
      EXPECT_EQ(IpToText(SteppedPeerAddress(TextToIp(row.base), row.step, i)),
                row.addresses[static_cast<std::size_t>(i)])
          << row.base << " step " << row.step << " port " << i;
    }
  }
}

// The ports differ only in the local port, 5000 to 5030 in steps of 10. The data length is 7
// because applying the serial base writes 8, so a test can tell whether that group was written.
std::unique_ptr<DeviceRecord> FourPorts() {
  auto owned = std::make_unique<DeviceRecord>(0x7F000002);
  DeviceRecord& record = *owned;
  record.PortCount = 4;
  record.Ports.resize(4);
  record.DevIp = TextToIp("192.168.1.20");
  record.DevIpMask = TextToIp("255.255.255.0");
  record.DevIpGate = TextToIp("192.168.1.1");
  record.DnsServer1 = TextToIp("8.8.8.8");
  record.DnsServer2 = TextToIp("1.1.1.1");
  for (std::size_t i = 0; i < 4; ++i) {
    PortParams& p = record.Ports[i];
    p.ComBtv = 3;
    p.ComDataLen = 7;
    p.ComNetMode = 1;
    p.ComNetPort = static_cast<std::uint16_t>(5000 + 10 * i);
    p.ComNetServerPort = 9000;
    p.ComNetServerIp = TextToIp("10.1.1.1");
  }
  return owned;
}

TEST(QuickConfigOpening, StepsComeFromPortsZeroAndOne) {
  const auto owned = FourPorts();
  DeviceRecord& record = *owned;
  // 8990 on port 1 against 9000 on port 0 gives a peer port step of -10, and a step other than 0
  // turns the stepping flag on.
  record.Ports[1].ComNetServerPort = 8990;
  QuickConfigValues v = QuickConfigFromRecord(record);
  EXPECT_EQ(v.devIp, "192.168.1.20");
  EXPECT_EQ(v.dnsServer2, "1.1.1.1");
  EXPECT_EQ(v.baudIndex, 3);
  EXPECT_EQ(v.workMode, 1);
  EXPECT_EQ(v.localPort, 5000u);
  EXPECT_EQ(v.localPortStep, 10);
  EXPECT_TRUE(v.localPortStepping);
  EXPECT_EQ(v.peerPortStep, -10);
  EXPECT_TRUE(v.peerPortStepping);
  EXPECT_EQ(v.peerAddress, "10.1.1.1");
  EXPECT_FALSE(v.peerAddressStepping);
  EXPECT_EQ(v.peerAddressStep, 0);
  // On opening only the serial base group is selected; the other two have to be switched on before
  // an apply writes them.
  EXPECT_TRUE(v.serialBase);
  EXPECT_FALSE(v.network);
  EXPECT_FALSE(v.serialNet);

  record.Ports[1].ComNetServerPort = 9000;
  v = QuickConfigFromRecord(record);
  EXPECT_EQ(v.peerPortStep, 0);
  EXPECT_FALSE(v.peerPortStepping);

  // With type 1 the peer address is taken from the name field, although the numeric address is
  // still in the record.
  record.Ports[0].ComNetServerType = 1;
  const std::string name = "dev.example";
  std::copy(name.begin(), name.end(), record.Ports[0].ComNetSerhttp.begin());
  EXPECT_EQ(QuickConfigFromRecord(record).peerAddress, "dev.example");

  // A step needs two ports to compare; with one, the steps are 0 and the flags off.
  record.Ports.resize(1);
  v = QuickConfigFromRecord(record);
  EXPECT_EQ(v.localPortStep, 0);
  EXPECT_FALSE(v.localPortStepping);
  EXPECT_FALSE(v.peerPortStepping);
}

TEST(QuickConfigApply, TheOpeningStateChangesOnlyTheSerialBaseOfEveryPort) {
  const auto owned = FourPorts();
  DeviceRecord& record = *owned;
  const auto before = FourPorts();
  QuickConfigValues v = QuickConfigFromRecord(record);
  v.baudIndex = 7;
  v.stopIndex = 1;
  v.parityIndex = 2;
  // This and the local port belong to groups that are off, so neither edit may reach the record.
  v.devIp = "10.9.9.9";
  v.localPort = 1;
  ApplyQuickConfig(record, v);
  for (std::size_t i = 0; i < 4; ++i) {
    const PortParams& p = record.Ports[i];
    EXPECT_EQ(p.ComBtv, 7);
    // Changes from 7 to 8 although the test sets no data length.
    EXPECT_EQ(p.ComDataLen, 8);
    EXPECT_EQ(p.ComStop, 1);
    EXPECT_EQ(p.ComCheck, 2);
    EXPECT_EQ(p.ComNetPort, before->Ports[i].ComNetPort);
    EXPECT_EQ(p.ComNetServerIp, before->Ports[i].ComNetServerIp);
  }
  EXPECT_EQ(record.DevIp, before->DevIp);
}

TEST(QuickConfigApply, NetworkGroupStoresTheAddressTexts) {
  const auto owned = FourPorts();
  DeviceRecord& record = *owned;
  QuickConfigValues v = QuickConfigFromRecord(record);
  v.network = true;
  v.serialBase = false;
  v.devIp = "10.0.0.5";
  v.devIpMask = "255.0.0.0";
  v.devIpGate = "not an address";
  ApplyQuickConfig(record, v);
  EXPECT_EQ(record.DevIp, 0x0A000005u);
  EXPECT_EQ(record.DevIpMask, 0xFF000000u);
  // Text that is no address is stored as kNoneAddress; the old gateway is not kept.
  EXPECT_EQ(record.DevIpGate, kNoneAddress);
  EXPECT_EQ(record.DnsServer1, TextToIp("8.8.8.8"));
  EXPECT_EQ(record.Ports[0].ComBtv, 3);
  EXPECT_EQ(record.Ports[0].ComDataLen, 7);
}

TEST(QuickConfigApply, SerialNetworkGroupStepsEveryPort) {
  const auto owned = FourPorts();
  DeviceRecord& record = *owned;
  QuickConfigValues v = QuickConfigFromRecord(record);
  v.serialBase = false;
  v.serialNet = true;
  v.workMode = 2;
  v.localPort = 4001;
  v.localPortStep = 1;
  v.localPortStepping = false;  // applied all the same
  v.peerAddress = "192.168.1.254";
  v.peerAddressStepping = true;
  v.peerAddressStep = 1;
  v.peerPort = 7000;
  // Unlike the local port, the peer port heeds its flag: with it off the step of 5 is ignored and
  // the ports all get 7000.
  v.peerPortStepping = false;
  v.peerPortStep = 5;
  ApplyQuickConfig(record, v);
  const std::uint16_t ports[] = {4001, 4002, 4003, 4004};
  const char* peers[] = {"192.168.1.254", "192.168.1.255", "192.168.1.0", "192.168.1.1"};
  for (std::size_t i = 0; i < 4; ++i) {
    const PortParams& p = record.Ports[i];
    EXPECT_EQ(p.ComNetMode, 2);
    EXPECT_EQ(p.ComNetPort, ports[i]);
    EXPECT_EQ(IpToText(p.ComNetServerIp), peers[i]);
    EXPECT_EQ(p.ComNetServerPort, 7000);
    EXPECT_EQ(p.ComNetServerType, 0);
    EXPECT_EQ(p.ComDataLen, 7);
  }

  v.peerPortStepping = true;
  v.peerAddressStepping = false;
  ApplyQuickConfig(record, v);
  // 7000 + 3 x 5 = 7015. The address flag is now off, so port 3 goes back to the base address.
  EXPECT_EQ(record.Ports[3].ComNetServerPort, 7015);
  EXPECT_EQ(IpToText(record.Ports[3].ComNetServerIp), "192.168.1.254");
}

TEST(QuickConfigApply, DomainNamesAreClearedThenCutTo29Bytes) {
  const auto owned = FourPorts();
  DeviceRecord& record = *owned;
  // The old name is longer than the new one may be, so without clearing the field first an x would
  // follow the 29 letters.
  record.Ports[2].ComNetSerhttp.fill('x');
  record.Ports[2].ComNetSerhttp.back() = 0;
  QuickConfigValues v = QuickConfigFromRecord(record);
  v.serialBase = false;
  v.serialNet = true;
  v.addressType = 1;
  v.peerAddress = std::string(40, 'a');
  v.peerAddressStepping = true;
  v.peerAddressStep = 3;
  ApplyQuickConfig(record, v);
  for (const PortParams& p : record.Ports) {
    EXPECT_EQ(p.ComNetServerType, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.ComNetSerhttp.data())), std::string(29, 'a'));
    // The step of 3 has no effect on names, and the numeric address stays as it was.
    EXPECT_EQ(p.ComNetServerIp, TextToIp("10.1.1.1"));
  }
  // 'a' and 14 two-byte characters fill the 29 bytes; without the 'a' the 15th character would
  // straddle the limit and is dropped whole rather than cut in half.
  v.peerAddress = "a";
  for (int i = 0; i < 15; ++i) v.peerAddress += "中";
  // The 29 bytes are counted in the stored two-byte encoding, not in the UTF-8 of the input, where
  // the character takes three. Here 1 + 15 x 2 = 31 is over the limit, so one character goes and
  // 29 bytes remain; without the a, 30 becomes 28.
  ApplyQuickConfig(record, v);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.Ports[0].ComNetSerhttp.data())).size(), 29u);
  v.peerAddress.erase(0, 1);
  ApplyQuickConfig(record, v);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.Ports[0].ComNetSerhttp.data())).size(), 28u);
}

TEST(QuickConfigApply, ADeviceWithoutPortsGetsOnlyTheNetworkValues) {
  DeviceRecord record(0x7F000002);
  QuickConfigValues v = QuickConfigFromRecord(record);
  v.network = true;
  // The serial groups are on as well, but there are no ports to write; the apply must not reach
  // for port 0.
  v.serialNet = true;
  v.devIp = "10.0.0.9";
  ApplyQuickConfig(record, v);
  EXPECT_EQ(record.DevIp, 0x0A000009u);
  EXPECT_TRUE(record.Ports.empty());
}

}  // namespace
}  // namespace tavrel
