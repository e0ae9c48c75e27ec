#include "search/search_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/ipv4_text.h"
#include "core/search/reply_flooder.h"
#include "search/reply_receiver.h"
#include "search/reply_slice.h"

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

// The datagrams a slice handed on, by their first byte.
struct Taken {
  std::vector<std::uint8_t> firstBytes;
  ReplyTaker Taker() {
    return [this](std::span<const std::uint8_t> datagram, std::uint32_t) { firstBytes.push_back(datagram[0]); };
  }
};

struct SliceCase {
  const char* name;
  int waiting;
  int sliceDatagrams;
  int taken;
  bool more;
};

class ReplySliceTest : public SearchSocketTest, public ::testing::WithParamInterface<SliceCase> {};

TEST_P(ReplySliceTest, TakesWhatWaitsUpToItsBoundAndLeavesTheRest) {
  const SliceCase& row = GetParam();
  for (int i = 0; i < row.waiting; ++i) Send({static_cast<std::uint8_t>(i), 0x79, 23, 'K', 'X'});
  if (row.waiting > 0) {
    ASSERT_TRUE(socket_.WaitReadable(2s));
  }
  // All must be queued before the slice looks, or it would stop early at an empty socket.
  std::this_thread::sleep_for(50ms);
  Taken first;
  EXPECT_EQ(TakeReplySlice(socket_, {row.sliceDatagrams, 10s}, first.Taker()), row.more);
  ASSERT_EQ(first.firstBytes.size(), static_cast<std::size_t>(row.taken));
  for (int i = 0; i < row.taken; ++i) EXPECT_EQ(first.firstBytes[static_cast<std::size_t>(i)], i);
  Taken rest;
  EXPECT_FALSE(TakeReplySlice(socket_, kReplySlice, rest.Taker()));
  EXPECT_EQ(rest.firstBytes.size(), static_cast<std::size_t>(row.waiting - row.taken));
}

INSTANTIATE_TEST_SUITE_P(Rows, ReplySliceTest,
                         ::testing::Values(SliceCase{"NothingWaits", 0, 256, 0, false},
                                           SliceCase{"FewRepliesAllInOneSlice", 3, 256, 3, false},
                                           SliceCase{"BurstLongerThanTheSlice", 10, 4, 4, true}),
                         [](const ::testing::TestParamInfo<SliceCase>& info) { return std::string(info.param.name); });

TEST_F(SearchSocketTest, OverlongDatagramIsDroppedWithoutEndingTheSlice) {
  Send({1, 0x79});
  Send(std::vector<std::uint8_t>(513, 2));
  Send({3, 0x79});
  ASSERT_TRUE(socket_.WaitReadable(2s));
  std::this_thread::sleep_for(50ms);  // all three queued, as above
  Taken taken;
  EXPECT_FALSE(TakeReplySlice(socket_, kReplySlice, taken.Taker()));
  EXPECT_EQ(taken.firstBytes, (std::vector<std::uint8_t>{1, 3}));

  Send(std::vector<std::uint8_t>(600, 4));
  ASSERT_TRUE(socket_.WaitReadable(2s));
  SearchReplyBuffer buffer{};
  std::uint32_t sender = 0;
  EXPECT_EQ(socket_.Receive(buffer, sender), SearchSocket::Received::Dropped);
  EXPECT_EQ(socket_.Receive(buffer, sender), SearchSocket::Received::Nothing);
}

TEST_F(SearchSocketTest, SliceEndsOnItsTimeWhileAFloodGoesOn) {
  test::ReplyFlooder flooder(4s);
  ASSERT_TRUE(flooder.IsOpen());
  socket_.SendProbe(flooder.Address());
  ASSERT_TRUE(socket_.WaitReadable(2s));
  // Slower than the sender, as decoding a record is, so the socket never runs empty.
  int taken = 0;
  const auto slowTaker = [&taken](std::span<const std::uint8_t>, std::uint32_t) {
    ++taken;
    std::this_thread::sleep_for(200us);
  };
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(TakeReplySlice(socket_, {1'000'000'000, 20ms}, slowTaker));
  const auto spent = std::chrono::steady_clock::now() - before;
  EXPECT_LT(spent, 1s) << "the slice ran on while replies kept coming";
  EXPECT_GT(taken, 1);
  EXPECT_FALSE(flooder.Ended());
}

// Far more replies than the kernel's buffer for one socket holds on an ordinary system, sent
// while nobody takes any: the receiver's thread keeps them all, in order, as long as they came.
TEST_F(SearchSocketTest, ReceiverKeepsEveryReplyWhileTheWindowIsBusy) {
  constexpr int kReplies = 5 * 1016;
  auto shared = std::shared_ptr<SearchSocket>(&socket_, [](SearchSocket*) {});
  std::atomic<int> wakeUps{0};
  {
    ReplyReceiver receiver(shared, [&] { ++wakeUps; });
    for (int i = 0; i < kReplies; ++i) {
      Send({0xFF, 0x79, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), 0x00});
      // Paced as replies arrive from a network, not faster than any socket could be emptied.
      if (i % 100 == 99) std::this_thread::sleep_for(2ms);
    }
    std::vector<ReplyReceiver::Datagram> taken;
    ReplyReceiver::Datagram datagram;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (static_cast<int>(taken.size()) < kReplies && std::chrono::steady_clock::now() < end) {
      if (receiver.Pop(datagram)) {
        taken.push_back(datagram);
      } else {
        std::this_thread::sleep_for(1ms);
      }
    }
    ASSERT_EQ(static_cast<int>(taken.size()), kReplies);
    for (int i = 0; i < kReplies; ++i) {
      ASSERT_EQ(taken[i].bytes, (std::vector<std::uint8_t>{0xFF, 0x79, static_cast<std::uint8_t>(i >> 8),
                                                           static_cast<std::uint8_t>(i), 0x00}))
          << i;
      EXPECT_EQ(IpToText(taken[i].sender), "127.0.0.1");
    }
    EXPECT_FALSE(receiver.Pop(datagram));
    EXPECT_EQ(receiver.Dropped(), 0u);
  }
  // The window is called when the queue stops being empty, not once per reply.
  EXPECT_GE(wakeUps.load(), 1);
  EXPECT_LT(wakeUps.load(), kReplies / 10);
}

}  // namespace
}  // namespace tavrel
