/*
 * Checks how faults set on a simulated device change what a UDP client sees: lost requests, late
 * answers, repeated copies and altered reply bytes. A fixture runs two devices and one probe; the
 * tests attach a Fault to a command code with SetFault, send framed requests and compare the
 * replies, and several also read the device's pending settings or restart state directly. A fault
 * stays on its code until it is replaced, cleared with Fault{} or used up, so the order of
 * requests within a test matters.
 */
#include <gtest/gtest.h>

#include "sim/test_bench.h"
#include "sim/udp_probe.h"

namespace kxsim::test {
namespace {

using Clock = std::chrono::steady_clock;

// TextBytes adds a closing zero, so the frame is FF 79 07, the six letters and 00.
const Bytes kSearch = Frame(0x79, TextBytes("search"));

class Faults : public ::testing::Test {
 protected:
  std::uint32_t Here(int i = 0) const { return bench_.AddressOf(i); }

  TestBench bench_{2,
                   [] {
                     DeviceSettings s;
                     s.portCount = 2;
                     return s;
                   }(),
                   20};
  UdpProbe probe_;
};

TEST_F(Faults, DropFirstLosesThatManyRequestsOfTheCodeOnly) {
  bench_[0].SetFault(0x82, Fault{.dropFirst = 2});
  EXPECT_TRUE(probe_.Ask(Here(), Frame(0x82), milliseconds(100)).empty());
  // Sits between the two losses: a 0x81 must neither be dropped nor count towards the two.
  EXPECT_EQ(probe_.Ask(Here(), Frame(0x81)).size(), 4u) << "another code is not affected";
  EXPECT_TRUE(probe_.Ask(Here(), Frame(0x82), milliseconds(100)).empty());
  EXPECT_EQ(probe_.Ask(Here(), Frame(0x82)).size(), 23u);
  EXPECT_EQ(probe_.Ask(Here(), Frame(0x82)).size(), 23u);
  // Four 0x82 and one 0x81 make five, the two unanswered ones included.
  EXPECT_EQ(bench_[0].Requests().size(), 5u) << "dropped requests still reach the device";
  EXPECT_EQ(probe_.Ask(Here(1), Frame(0x82)).size(), 23u) << "another device is not affected";
}

TEST_F(Faults, DroppedWriteHasNoEffect) {
  // Unlocks first: a locked device would refuse the write, and resEnable would stay 1 even without
  // the fault.
  ASSERT_EQ(probe_.Ask(Here(), Frame(0x02, {0})), (Bytes{0xFF, 0x02, 0x01, 0x00}));
  bench_[0].SetFault(0x05, Fault{.dropFirst = 1});
  probe_.Send(Here(), Frame(0x05, {0}));
  // The wait also gives a write that got through time to show in the settings read next.
  EXPECT_FALSE(probe_.Receive(milliseconds(100)));
  EXPECT_EQ(bench_[0].Pending().resEnable, 1);
}

TEST_F(Faults, DelayedDeviceDoesNotHoldUpTheOthers) {
  bench_[0].SetFault(0x79, Fault{.delayMs = 1000});
  // A socket of its own keeps the late reply out of what probe_ reads.
  UdpProbe slowClient;
  const auto start = Clock::now();
  slowClient.Send(Here(0), kSearch);
  const Bytes fast = probe_.Ask(Here(1), kSearch);
  ASSERT_EQ(fast.size(), 26u);
  EXPECT_FALSE(slowClient.Receive(milliseconds(0))) << "the other device answered only after the slow one";
  auto slow = slowClient.Receive(milliseconds(3000));
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->bytes.size(), 26u);
  // 990 leaves 10 ms of slack under the 1000 ms delay.
  EXPECT_GE(Clock::now() - start, milliseconds(990));
}

TEST_F(Faults, DelayedSaveStillAnswersBeforeTheRestart) {
  bench_[0].SetFault(0x0D, Fault{.delayMs = 100});
  probe_.Send(Here(), Frame(0x0D, TextBytes("saver")));
  // Both replies are four bytes long, so the size does not tell them apart; the exact bytes read
  // next show that the save reply came second.
  EXPECT_EQ(probe_.Ask(Here(), Frame(0x81)).size(), 4u) << "the device keeps answering while the reply waits";
  auto reply = probe_.Receive(milliseconds(2000));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->bytes, (Bytes{0xFF, 0x0D, 0x01, 0x00}));
  EXPECT_TRUE(WaitUntil([&] { return !bench_[0].Restarting(); }));
}

TEST_F(Faults, StaleExtraRepeatsTheReplyShortlyAfter) {
  bench_[0].SetFault(0x82, Fault{.staleExtra = true});
  const auto sentAt = Clock::now();
  probe_.Send(Here(), Frame(0x82));
  auto first = probe_.Receive();
  auto second = probe_.Receive();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->bytes.size(), 23u);
  EXPECT_EQ(second->bytes, first->bytes);
  EXPECT_GE(Clock::now() - sentAt, milliseconds(20)) << "the copy follows 20 ms after the reply";
  EXPECT_FALSE(probe_.Receive(milliseconds(60))) << "one extra copy only";

  // Replaces the earlier fault on 0x82. With the copy due at 120 ms, 60 ms of silence proves that
  // the 20 ms default no longer applies.
  bench_[0].SetFault(0x82, Fault{.staleExtra = true, .staleDelayMs = 120});
  probe_.Send(Here(), Frame(0x82));
  ASSERT_TRUE(probe_.Receive());
  EXPECT_FALSE(probe_.Receive(milliseconds(60))) << "a copy asked for later does not come early";
  EXPECT_TRUE(probe_.Receive(milliseconds(1000)));
}

TEST_F(Faults, ReplyShapingFaults) {
  ASSERT_EQ(probe_.Ask(Here(), Frame(0x02, {0})), (Bytes{0xFF, 0x02, 0x01, 0x00}));
  const Bytes search = probe_.Ask(Here(), kSearch);
  ASSERT_EQ(search.size(), 26u);
  Bytes searchLength22 = search;
  // Index 2 is the length byte, after 0xFF and the code. The reply keeps its 26 bytes, so 22 is
  // one less than the 23 that follow the header.
  searchLength22[2] = 22;
  Bytes searchOversize = search;
  searchOversize.insert(searchOversize.end(), {0, 0});
  const struct {
    const char* what;
    std::uint8_t code;
    Fault fault;
    Bytes request;
    Bytes reply;
  } rows[] = {
      {"length byte", 0x79, Fault{.lengthByte = 22}, kSearch, searchLength22},
      {"length byte of a status reply", 0x05, Fault{.lengthByte = 0}, Frame(0x05, {0}), {0xFF, 0x05, 0x00, 0x00}},
      {"port index of a per-port read",
       0x84,
       Fault{.portIndex = 1},
       Frame(0x84, {0}),
       {0xFF, 0x84, 0x0B, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"port index of a per-port write",
       0x09,
       Fault{.portIndex = 7},
       Frame(0x09, {0, 0, 1, 8, 0, 0}),
       {0xFF, 0x09, 0x02, 7, 0}},
      {"port index leaves device-wide replies alone",
       0x86,
       Fault{.portIndex = 9},
       Frame(0x86),
       {0xFF, 0x86, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"oversize", 0x79, Fault{.oversizeBy = 2}, kSearch, searchOversize},
      {"refused write", 0x07, Fault{.refuseStatus = 2}, Frame(0x07, Bytes(12, 0x7F)), {0xFF, 0x07, 0x01, 2}},
      {"refused per-port write",
       0x0A,
       Fault{.refuseStatus = 5},
       Frame(0x0A, Cat({{1}, Bytes(10, 0)})),
       {0xFF, 0x0A, 0x02, 1, 5}},
      {"refused read", 0x82, Fault{.refuseStatus = 4}, Frame(0x82), {0xFF, 0x82, 0x01, 4}},
      {"refused save", 0x0D, Fault{.refuseStatus = 2}, Frame(0x0D, TextBytes("saver")), {0xFF, 0x0D, 0x01, 2}},
  };
  const DeviceSettings before = bench_[0].Pending();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    bench_[0].SetFault(row.code, row.fault);
    EXPECT_EQ(probe_.Ask(Here(), row.request), row.reply);
    // Cleared after each row, because 0x79 appears in two rows and must start the second one
    // without the first fault.
    bench_[0].SetFault(row.code, Fault{});
  }
  DeviceSettings expected = before;
  // Only faults that shape a reply let the write itself through.
  expected.resEnable = 0;
  // The 0x09 row names port 0 and sets comBtv to 1; its 8, 0, 0 match what the port already held.
  // The faked index 7 changes the reply, not the port written.
  expected.ports[0].comBtv = 1;
  EXPECT_EQ(bench_[0].Pending(), expected) << "refused writes change nothing";
  EXPECT_FALSE(bench_[0].Restarting()) << "a refused save does not restart";
  EXPECT_EQ(probe_.Ask(Here(), kSearch), search) << "clearing the fault restores the reply";
}

}  // namespace
}  // namespace kxsim::test
