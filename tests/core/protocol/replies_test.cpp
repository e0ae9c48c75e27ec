#include "protocol/replies.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct TwoPortRecord : DeviceRecord {
  TwoPortRecord() : DeviceRecord(0xC0A80105) { Ports.resize(2); }
};

TEST(ReplyDecodeTest, NetParamsAndMismatch) {
  TwoPortRecord r;
  const Bytes reply{0xFF, 0x82, 20, 1, 192, 168, 1, 5, 255, 255, 0, 0, 192, 168, 1, 1, 10, 0, 0, 9, 0x27, 0x10, 3};
  ASSERT_TRUE(replies::NetParams(r, reply));
  EXPECT_EQ(r.IpAllocType, 1);
  EXPECT_EQ(r.DevIp, 0xC0A80105u);
  EXPECT_EQ(r.DevIpMask, 0xFFFF0000u);
  EXPECT_EQ(r.DevIpGate, 0xC0A80101u);
  EXPECT_EQ(r.ReportServerIp, 0x0A000009u);
  EXPECT_EQ(r.ReportServerPort, 10000);
  EXPECT_EQ(r.ReportServerTime, 3);
  EXPECT_EQ(r.IpMismatch, 0);

  Bytes moved = reply;
  moved[7] = 6;
  ASSERT_TRUE(replies::NetParams(r, moved));
  EXPECT_EQ(r.IpMismatch, 1);
}

TEST(ReplyDecodeTest, WrongLengthLeavesRecordUnchanged) {
  TwoPortRecord r;
  r.DevIp = 42;
  Bytes reply(23, 7);
  reply[2] = 19;
  EXPECT_FALSE(replies::NetParams(r, reply));
  EXPECT_EQ(r.DevIp, 42u);
  EXPECT_FALSE(replies::Dns(r, Bytes{0xFF, 0x86, 7, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(r.DnsServer1, 0u);
}

TEST(ReplyDecodeTest, PortRepliesCheckIndexAndFixDataBits) {
  TwoPortRecord r;
  EXPECT_TRUE(replies::ComBase(r, 1, Bytes{0xFF, 0x83, 5, 1, 6, 7, 1, 2}));
  EXPECT_EQ(r.Ports[1].ComBtv, 6);
  EXPECT_EQ(r.Ports[1].ComDataLen, 8);  // byte 5 says 7, but only 8 data bits exist
  EXPECT_EQ(r.Ports[1].ComStop, 1);
  EXPECT_EQ(r.Ports[1].ComCheck, 2);

  EXPECT_FALSE(replies::ComNet(r, 0, Bytes{0xFF, 0x84, 11, 1, 1, 2, 0, 80, 1, 2, 3, 4, 0, 81}));
  EXPECT_EQ(r.Ports[0].ComNetPort, 0);
  EXPECT_TRUE(replies::ComNet(r, 0, Bytes{0xFF, 0x84, 11, 0, 1, 2, 0x13, 0x88, 1, 2, 3, 4, 0, 81}));
  EXPECT_EQ(r.Ports[0].ComNetMode, 1);
  EXPECT_EQ(r.Ports[0].ComNetLive, 2);
  EXPECT_EQ(r.Ports[0].ComNetPort, 5000);
  EXPECT_EQ(r.Ports[0].ComNetServerIp, 0x01020304u);
  EXPECT_EQ(r.Ports[0].ComNetServerPort, 81);
  EXPECT_EQ(r.Ports[0].ComNetMaxLink, 1);
  EXPECT_FALSE(replies::ComBase(r, 5, Bytes{0xFF, 0x83, 5, 5, 6, 7, 1, 2}));  // no such port block
}

TEST(ReplyDecodeTest, ServerNameOfThirtyBytesStaysTerminated) {
  TwoPortRecord r;
  Bytes reply{0xFF, 0x87, 32, 0, 1};
  for (int i = 0; i < 30; ++i) reply.push_back(static_cast<std::uint8_t>('a' + i % 26));
  ASSERT_TRUE(replies::ComNetComm(r, 0, reply));
  EXPECT_EQ(r.Ports[0].ComNetServerType, 1);
  EXPECT_EQ(r.Ports[0].ComNetSerhttp[29], 'a' + 29 % 26);
  EXPECT_EQ(r.Ports[0].ComNetSerhttp[30], 0);
}

TEST(ReplyDecodeTest, ExtendedGroups) {
  TwoPortRecord r;
  EXPECT_TRUE(replies::ExtParams(r, Bytes{0xFF, 0xE1, 1, 0}));
  EXPECT_TRUE(r.ExtGroups.empty());

  ASSERT_TRUE(replies::ExtParams(
      r, Bytes{0xFF, 0xE1, 21, 2, 1, 2, 0x12, 0x34, 10, 11, 12, 13, 0x56, 0x78, 1, 0, 0, 1, 0, 0, 0, 2, 0, 3}));
  ASSERT_EQ(r.ExtCount(), 2);
  EXPECT_EQ(r.ExtGroups[0].WorkType, 2);
  EXPECT_EQ(r.ExtGroups[0].LocalPort, 0x1234);
  EXPECT_EQ(r.ExtGroups[0].RemoteIp, 0x0A0B0C0Du);
  EXPECT_EQ(r.ExtGroups[0].RemotePort, 0x5678);
  EXPECT_EQ(r.ExtGroups[1].RemotePort, 3);

  // 26 groups cannot be announced with a one-byte length, and a length byte that does not fit
  // the count fails too: both keep the groups read before.
  Bytes tooMany(255, 0);
  tooMany[2] = 251;
  tooMany[3] = 26;
  EXPECT_FALSE(replies::ExtParams(r, tooMany));
  EXPECT_EQ(r.ExtCount(), 2);
  EXPECT_FALSE(replies::ExtParams(r, Bytes{0xFF, 0xE1, 11, 2, 1, 2, 0x12, 0x34, 10, 11, 12, 13, 0x56, 0x78}));
  ASSERT_EQ(r.ExtCount(), 2);
  EXPECT_EQ(r.ExtGroups[1].RemotePort, 3);
}

TEST(ReplyDecodeTest, ShortSpansReadAsZeroNeverPastTheEnd) {
  TwoPortRecord r;
  r.DevIp = 5;
  EXPECT_TRUE(replies::NetParams(r, Bytes{0xFF, 0x82, 20}));
  EXPECT_EQ(r.DevIp, 0u);
  EXPECT_FALSE(replies::ExtParams(r, Bytes{0xFF, 0xE1}));
  EXPECT_EQ(replies::Status(Bytes{}), 0);
}

}  // namespace
}  // namespace tavrel
