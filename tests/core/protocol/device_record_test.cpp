#include "protocol/device_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/temp_home.h"

namespace tavrel {
namespace {

std::vector<std::uint8_t> Discovery(std::string_view name, std::uint8_t portByte, std::string_view version = "V2.1") {
  std::vector<std::uint8_t> reply{0xFF, 0x79, 23, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, portByte};
  reply.resize(26, 0);
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 10), reply.begin() + 10);
  std::copy_n(version.begin(), std::min<std::size_t>(version.size(), 6), reply.begin() + 20);
  return reply;
}

class DecodeDiscoveryTest : public test::TempHome {};

TEST_F(DecodeDiscoveryTest, TakesIdentityPortsAndKind) {
  DeviceRecord r(0x7F000002);
  ASSERT_EQ(DecodeDiscovery(r, Discovery("KX-100", 0xC2)), 0);
  EXPECT_EQ(r.PortCount, 2);
  EXPECT_EQ(r.ExtKind, 3);
  EXPECT_EQ(r.MacText(), "A0-A1-A2-A3-A4-A5");
  EXPECT_EQ(r.NameText(), "KX-100");
  EXPECT_EQ(r.DisplayName, "KX-100");
  EXPECT_EQ(r.VersionText(), "V2.1");
  ASSERT_EQ(r.Ports.size(), 2u);
  EXPECT_EQ(r.Ports[1].ComNetLive, 1);
}

TEST_F(DecodeDiscoveryTest, SecondDecodeRenewsPortBlocks) {
  DeviceRecord r(0);
  ASSERT_EQ(DecodeDiscovery(r, Discovery("KX-1", 0x03)), 0);
  r.Ports[0].ComBtv = 5;
  r.Ports[0].ComNetLive = 9;
  ASSERT_EQ(DecodeDiscovery(r, Discovery("KX-1", 0x01)), 0);
  ASSERT_EQ(r.Ports.size(), 1u);
  EXPECT_EQ(r.Ports[0].ComBtv, 0);
  EXPECT_EQ(r.Ports[0].ComNetLive, 1);
}

TEST_F(DecodeDiscoveryTest, TenByteNameWithoutZero) {
  DeviceRecord r(0);
  ASSERT_EQ(DecodeDiscovery(r, Discovery("KX34567890", 0)), 0);
  EXPECT_EQ(r.NameText(), "KX34567890");
}

struct PrefixCase {
  const char* remarkFile;  // nullptr: no device.dll
  const char* name;
  int expected;
  const char* display;
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const PrefixCase& c, std::ostream* out) { *out << c.name; }

class DevicePrefixTest : public test::TempHome, public ::testing::WithParamInterface<PrefixCase> {};

TEST_P(DevicePrefixTest, FiltersAndAliases) {
  const PrefixCase& c = GetParam();
  if (c.remarkFile != nullptr) WriteBytes(Home() / "device.dll", c.remarkFile);
  DeviceRecord r(0);
  r.DisplayName = "old";
  EXPECT_EQ(DecodeDiscovery(r, Discovery(c.name, 1)), c.expected);
  EXPECT_EQ(r.DisplayName, c.display);
  EXPECT_EQ(r.NameText(), c.name);  // taken before the filter decides
}

INSTANTIATE_TEST_SUITE_P(Cases, DevicePrefixTest,
                         ::testing::Values(PrefixCase{nullptr, "KX-1", 0, "KX-1"},
                                           PrefixCase{nullptr, "kx-1", 1, "old"},
                                           PrefixCase{nullptr, " KX-1", 1, "old"}, PrefixCase{nullptr, "K", 1, "old"},
                                           PrefixCase{"[remark]\r\ndevPre=\r\n", "KX-1", 0, "KX-1"},
                                           PrefixCase{"[remark]\r\ndevPre=AB\r\n", "AB-9", 0, "AB-9"},
                                           PrefixCase{"[remark]\r\ndevPre=AB\r\n", "KX-9", 1, "old"},
                                           PrefixCase{"[REMARK]\r\nKX-1=Pump room\r\n", "KX-1", 0, "Pump room"},
                                           PrefixCase{"[remark]\r\nKX-2=Other\r\n", "KX-1", 0, "KX-1"}));

TEST_F(DecodeDiscoveryTest, HugeAliasIsCut) {
  WriteBytes(Home() / "device.dll", "[remark]\nKX-1=" + std::string(10000, 'a') + "\n");
  DeviceRecord r(0);
  ASSERT_EQ(DecodeDiscovery(r, Discovery("KX-1", 0)), 0);
  EXPECT_EQ(r.DisplayName, std::string(100, 'a'));
}

TEST_F(DecodeDiscoveryTest, ShortInputReadsAsZero) {
  DeviceRecord r(0);
  const std::uint8_t shortReply[] = {0xFF, 0x79, 23, 1, 2, 3};
  EXPECT_EQ(DecodeDiscovery(r, shortReply), 1);  // empty name lacks the prefix
  EXPECT_EQ(r.DevMac[0], 1);
  EXPECT_EQ(r.DevMac[5], 0);
  EXPECT_EQ(r.PortCount, 0);
}

TEST(DeviceRecordTest, PasswordIsCutAtThirteenBytes) {
  DeviceRecord r(0);
  r.SetUnlockPassword("0123456789ABCDEF");
  EXPECT_EQ(std::string(r.UnlockPwd.begin(), r.UnlockPwd.end()), "0123456789ABC");
  r.SetUnlockPassword("ab");
  EXPECT_EQ(r.UnlockPwd[2], 0);
  EXPECT_EQ(r.UnlockPwd[12], 0);
}

}  // namespace
}  // namespace tavrel
