#include "search/search_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <vector>

#include "base/ipv4_text.h"

namespace tavrel {
namespace {

using namespace std::chrono_literals;

// Sends datagrams to the search socket from 127.0.0.1.
class SearchSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(socket_.IsOpen()) << socket_.LastErrorText();
    ASSERT_NE(socket_.LocalPort(), 0);
    sender_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sender_, 0);
  }
  void TearDown() override { ::close(sender_); }

  void Send(const std::vector<std::uint8_t>& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(socket_.LocalPort());
    ASSERT_EQ(::sendto(sender_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(bytes.size()));
  }

  SearchSocket socket_;
  int sender_ = -1;
};

TEST_F(SearchSocketTest, ReceiveDoesNotBlockWhenNothingWaits) {
  SearchReplyBuffer buffer{};
  std::uint32_t sender = 0;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(socket_.ReceiveReply(buffer, sender));
  EXPECT_FALSE(socket_.WaitReadable(20ms));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
}

TEST_F(SearchSocketTest, ReplyArrivesInAZeroedBufferWithItsSender) {
  Send({0xFF, 0x79, 23, 'K', 'X'});
  ASSERT_TRUE(socket_.WaitReadable(2s));
  SearchReplyBuffer buffer;
  buffer.fill(0xAA);
  std::uint32_t sender = 0;
  ASSERT_TRUE(socket_.ReceiveReply(buffer, sender));
  EXPECT_EQ(IpToText(sender), "127.0.0.1");
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 5),
            (std::vector<std::uint8_t>{0xFF, 0x79, 23, 'K', 'X'}));
  EXPECT_TRUE(std::all_of(buffer.begin() + 5, buffer.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(SearchSocketTest, DatagramLongerThan512BytesIsDroppedAndTheNextOneTaken) {
  Send(std::vector<std::uint8_t>(513, 0x11));
  Send(std::vector<std::uint8_t>(512, 0x22));
  SearchReplyBuffer buffer{};
  std::uint32_t sender = 0;
  ASSERT_TRUE(socket_.WaitReadable(2s));
  EXPECT_FALSE(socket_.ReceiveReply(buffer, sender));
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0; }));
  ASSERT_TRUE(socket_.WaitReadable(2s));
  ASSERT_TRUE(socket_.ReceiveReply(buffer, sender));
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0x22; }));
}

// Three passes over a whole /24 whose devices all answer while the taker is busy elsewhere.
TEST_F(SearchSocketTest, HoldsThreeSweepsOfRepliesThatNobodyTakesYet) {
  constexpr int kReplies = 3 * 254;
  long systemCap = 0;
  std::ifstream("/proc/sys/net/core/rmem_max") >> systemCap;
  if (systemCap < (1 << 20)) GTEST_SKIP() << "net.core.rmem_max allows only " << systemCap << " bytes";
  const std::vector<std::uint8_t> reply(26, 0x79);
  for (int i = 0; i < kReplies; ++i) Send(reply);
  SearchReplyBuffer buffer{};
  std::uint32_t sender = 0;
  int taken = 0;
  while (socket_.WaitReadable(200ms) && socket_.ReceiveReply(buffer, sender)) ++taken;
  EXPECT_EQ(taken, kReplies);
}

}  // namespace
}  // namespace tavrel
