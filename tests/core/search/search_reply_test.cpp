#include "search/search_reply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/ipv4_text.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

struct Reply {
  std::array<std::uint8_t, 3> head{0xFF, 0x79, 23};
  std::array<std::uint8_t, 6> mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  std::uint8_t portsAndKind = 0xC2;  // extended kind 3, two ports
  std::string name = "KX-100";
  std::string version = "V2.1";
};

// A reply as the search socket hands it over: 512 bytes, zero after the 26 of the layout.
SearchReplyBuffer Datagram(const Reply& reply) {
  SearchReplyBuffer bytes{};
  std::copy(reply.head.begin(), reply.head.end(), bytes.begin());
  std::copy(reply.mac.begin(), reply.mac.end(), bytes.begin() + 3);
  bytes[9] = reply.portsAndKind;
  std::copy_n(reply.name.begin(), std::min<std::size_t>(reply.name.size(), 10), bytes.begin() + 10);
  std::copy_n(reply.version.begin(), std::min<std::size_t>(reply.version.size(), 6), bytes.begin() + 20);
  return bytes;
}

class SearchReplyTest : public test::TempHome {};

TEST_F(SearchReplyTest, AcceptedReplyBecomesARecordForTheSender) {
  const std::uint32_t sender = TextToIp("127.44.0.9");
  const std::optional<SearchReply> reply = DecodeSearchReply(Datagram(Reply{}), sender);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->sender, sender);
  EXPECT_EQ(reply->device.DisplayName, "KX-100");
  const DeviceRecordPtr record = CreateDeviceRecord(*reply);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->CurrentIp, sender);
  EXPECT_EQ(record->MacText(), "00-1A-2B-3C-4D-5E");
  EXPECT_EQ(record->PortCount, 2);
  EXPECT_EQ(record->Ports.size(), 2u);
  EXPECT_EQ(record->ExtKind, 3);
  EXPECT_EQ(record->NameText(), "KX-100");
  EXPECT_EQ(record->DisplayName, "KX-100");
  EXPECT_EQ(record->VersionText(), "V2.1");
  ASSERT_NE(record->Link, nullptr);
  EXPECT_TRUE(record->Link->IsOpen());
  EXPECT_EQ(record->Link->PeerAddress, sender);
  EXPECT_EQ(record->Link->PeerPort, 64444);
}

TEST_F(SearchReplyTest, HeaderBytesAreNotChecked) {
  Reply reply;
  reply.head = {0x00, 0x12, 5};
  EXPECT_TRUE(DecodeSearchReply(Datagram(reply), TextToIp("127.44.0.9")).has_value());
}

TEST_F(SearchReplyTest, NameWithoutThePrefixIsRejected) {
  Reply foreign;
  foreign.name = "AB-100";
  EXPECT_FALSE(DecodeSearchReply(Datagram(foreign), TextToIp("127.44.0.9")).has_value());
  EXPECT_FALSE(DecodeSearchReply(SearchReplyBuffer{}, TextToIp("127.44.0.9")).has_value());
  const std::array<std::uint8_t, 12> cut{0xFF, 0x79, 23, 1, 2, 3, 4, 5, 6, 1, 'K', 'X'};
  EXPECT_TRUE(DecodeSearchReply(cut, TextToIp("127.44.0.9")).has_value()) << "a short datagram reads as zero-padded";
}

TEST_F(SearchReplyTest, PrefixAndAliasComeFromTheRemarkFile) {
  WriteBytes(Home() / "device.dll", "[remark]\ndevPre=AB\nAB-100=Front door\n");
  Reply reply;
  reply.name = "AB-100";
  const std::optional<SearchReply> decoded = DecodeSearchReply(Datagram(reply), TextToIp("127.44.0.9"));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->device.DisplayName, "Front door");
  EXPECT_EQ(CreateDeviceRecord(*decoded)->DisplayName, "Front door");
  EXPECT_FALSE(DecodeSearchReply(Datagram(Reply{}), TextToIp("127.44.0.9")).has_value());
}

std::vector<std::string> Addresses(const SearchCollector& collector) {
  std::vector<std::string> texts;
  for (const DeviceRecordPtr& record : collector.Records()) texts.push_back(IpToText(record->CurrentIp));
  return texts;
}

TEST_F(SearchReplyTest, CollectorSortsByAddressAsUnsignedNumbers) {
  SearchCollector collector;
  for (const char* sender : {"200.1.1.1", "10.0.0.5", "192.168.1.5", "127.0.0.9"}) {
    EXPECT_TRUE(collector.Take(Datagram(Reply{}), TextToIp(sender)));
  }
  EXPECT_EQ(Addresses(collector), (std::vector<std::string>{"10.0.0.5", "127.0.0.9", "192.168.1.5", "200.1.1.1"}));
}

TEST_F(SearchReplyTest, CollectorKeepsTheFirstReplyAndRefreshesOnlyTheName) {
  const std::uint32_t sender = TextToIp("127.44.0.9");
  SearchCollector collector;
  Reply first;
  first.name = "KX-OLD";
  ASSERT_TRUE(collector.Take(Datagram(first), sender));
  const DeviceRecordPtr listed = collector.Records().at(0);

  Reply renamed;
  renamed.name = "KX-NEW";
  renamed.mac = {9, 9, 9, 9, 9, 9};
  renamed.portsAndKind = 4;
  renamed.version = "V9.9";
  EXPECT_TRUE(collector.Take(Datagram(renamed), sender));
  Reply foreign;
  foreign.name = "AB-100";
  EXPECT_FALSE(collector.Take(Datagram(foreign), sender));

  ASSERT_EQ(collector.Records().size(), 1u);
  EXPECT_EQ(collector.Records()[0], listed);
  EXPECT_EQ(listed->DisplayName, "KX-NEW");
  EXPECT_EQ(listed->NameText(), "KX-OLD");
  EXPECT_EQ(listed->MacText(), "00-1A-2B-3C-4D-5E");
  EXPECT_EQ(listed->PortCount, 2);
  EXPECT_EQ(listed->VersionText(), "V2.1");
}

TEST_F(SearchReplyTest, CollectorDropsRejectedReplies) {
  SearchCollector collector;
  Reply foreign;
  foreign.name = "XX-1";
  EXPECT_FALSE(collector.Take(Datagram(foreign), TextToIp("127.44.0.9")));
  EXPECT_TRUE(collector.Records().empty());
}

}  // namespace
}  // namespace tavrel
