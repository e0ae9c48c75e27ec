/*
 * Takes a simulated device through a firmware update: 0xFA with the word "update" enters update
 * mode, 0xFB erases, numbered 0xFC packets carry the image and 0xFD ends it with a restart.
 * EnterAndErase does the first two steps and DataPacket builds the third; the tests compare the
 * status replies and the image the device has gathered. Steps sent out of order get status 1, and
 * entering again starts from an empty image. The device has a password that no test here sends, so
 * the whole exchange runs while it is locked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "sim/test_bench.h"
#include "sim/udp_probe.h"

namespace kxsim::test {
namespace {

Bytes Status(std::uint8_t code, std::uint8_t status) { return {0xFF, code, 0x01, status}; }

// FF FC L+3 number L chunk checksum, the checksum making chunk + checksum sum to 0 mod 256.
Bytes DataPacket(std::uint8_t number, const Bytes& chunk, int checksumError = 0) {
  std::uint8_t sum = 0;
  for (std::uint8_t b : chunk) sum = static_cast<std::uint8_t>(sum + b);
  // The length byte has to hold the chunk plus three, so a chunk can be at most 252 bytes; the
  // tests stay at 200.
  Bytes payload{number, static_cast<std::uint8_t>(chunk.size())};
  payload.insert(payload.end(), chunk.begin(), chunk.end());
  // The cast reduces the negated sum mod 256: for the chunk 4, 5, 6 the sum is 15 and the checksum
  // 0xF1. A checksumError of 1 gives 0xF2, which the device must refuse.
  payload.push_back(static_cast<std::uint8_t>(-sum + checksumError));
  return Frame(0xFC, payload);
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated.
Bytes RandomImage(std::size_t size) {
  std::mt19937 random(12345);
  Bytes image(size);
  for (auto& b : image) b = static_cast<std::uint8_t>(random());
  return image;
}

class Firmware : public ::testing::Test {
 protected:
  std::uint32_t Here() const { return bench_.AddressOf(0); }
  Device& Dev() { return bench_[0]; }

  // Both steps must succeed before data is sent: a packet that comes after 0xFA but before 0xFB
  // gets status 1.
  void EnterAndErase() {
    ASSERT_EQ(probe_.Ask(Here(), Frame(0xFA, TextBytes("update"))), Status(0xFA, 0));
    ASSERT_EQ(probe_.Ask(Here(), Frame(0xFB)), Status(0xFB, 0));
  }

  // One device, locked from the start by its password, with a restart time of 20 ms.
  TestBench bench_{1,
                   [] {
                     DeviceSettings s;
                     s.password = "secret";
                     return s;
                   }(),
                   20};
  UdpProbe probe_;
};

TEST_F(Firmware, LockedDeviceTakesAWholeImageAcrossThePacketNumberWrap) {
  ASSERT_TRUE(Dev().Locked());
  // 301 packets: numbers run 0..255 and on from 0, the last chunk shorter.
  const Bytes image = RandomImage(300 * 200 + 57);
  EnterAndErase();
  EXPECT_TRUE(Dev().InUpdateMode());
  // n counts on past 255 and the cast keeps its low byte: packet 256 travels as number 0 and
  // packet 300, with the last 57 bytes, as number 44.
  for (std::size_t offset = 0, n = 0; offset < image.size(); offset += 200, ++n) {
    const Bytes chunk(image.begin() + offset, image.begin() + std::min(offset + 200, image.size()));
    ASSERT_EQ(probe_.Ask(Here(), DataPacket(static_cast<std::uint8_t>(n), chunk)), Status(0xFC, 0)) << "packet " << n;
  }
  ASSERT_EQ(probe_.Ask(Here(), Frame(0xFD)), Status(0xFD, 0));
  EXPECT_EQ(Dev().FirmwareUpdates(), 1);
  EXPECT_FALSE(Dev().InUpdateMode());
  EXPECT_TRUE(Dev().Restarting());
  EXPECT_EQ(Dev().FirmwareImage(), image);
  // A restarting device does not answer, so the search has to wait for the end of the restart.
  ASSERT_TRUE(WaitUntil([&] { return !Dev().Restarting(); }));
  EXPECT_EQ(probe_.Ask(Here(), Frame(0x79, TextBytes("search"))).size(), 26u);
}

TEST_F(Firmware, AnAnyOrderDeviceWritesPacketsAsTheyComeAndSkipsARepeatedNumber) {
  Dev().SetFirmwareAnyOrder(true);
  EnterAndErase();
  // The second 2 and the second 0 are acknowledged but not written. The last one carries other
  // bytes, 9 and 9, which shows that the number decides and not the content.
  for (const Bytes& packet : {DataPacket(0, {1, 2}), DataPacket(2, {5, 6}), DataPacket(1, {3, 4}),
                              DataPacket(2, {5, 6}), DataPacket(0, {9, 9})}) {
    ASSERT_EQ(probe_.Ask(Here(), packet), Status(0xFC, 0));
  }
  EXPECT_EQ(Dev().FirmwareImage(), (Bytes{1, 2, 5, 6, 3, 4})) << "arrival order, each number once";
}

// One fault per firmware packet number, each limited to its first answers, beside the code's own.
TEST_F(Firmware, PacketFaultsApplyToTheirNumberAndOnlyAsOftenAsAsked) {
  EnterAndErase();
  Dev().SetFault(0xFC, Fault{.dropFirst = 1, .packet = 1});
  // Does not replace the fault set just before, although the code is the same, because each is
  // kept under its own packet number.
  Dev().SetFault(0xFC, Fault{.delayMs = 300, .packet = 0, .times = 1});
  // A second socket keeps the delayed answer apart from the prompt one that probe_ waits for.
  UdpProbe late;
  late.Send(Here(), DataPacket(0, {1}));
  EXPECT_FALSE(late.Receive(milliseconds(150))) << "packet 0 answered late the first time";
  EXPECT_EQ(probe_.Ask(Here(), DataPacket(0, {1})), Status(0xFC, 0)) << "and at once the second time";
  EXPECT_TRUE(late.Receive(milliseconds(1000)));
  EXPECT_TRUE(probe_.Ask(Here(), DataPacket(1, {2}), milliseconds(150)).empty()) << "packet 1 lost once";
  // The lost packet did not move the expected number on, so sending number 1 again is accepted and
  // its byte is written once.
  EXPECT_EQ(probe_.Ask(Here(), DataPacket(1, {2})), Status(0xFC, 0));
  Dev().SetFault(0xFC, Fault{});
  EXPECT_EQ(probe_.Ask(Here(), DataPacket(2, {3})), Status(0xFC, 0)) << "Fault{} clears every packet's fault";
  EXPECT_EQ(Dev().FirmwareImage(), (Bytes{1, 2, 3}));
}

TEST_F(Firmware, BadPacketsAreRefusedAndLeaveTheImageAlone) {
  EnterAndErase();
  ASSERT_EQ(probe_.Ask(Here(), DataPacket(0, {1, 2, 3})), Status(0xFC, 0));
  // Number 1 is expected throughout, since neither a refusal nor a repeat advances it. 255 is the
  // number before 0 in the wrapping count. In the length row the checksum 0xF1 is right for 4, 5,
  // 6, so only the stated length of 5 is wrong.
  const struct {
    const char* what;
    Bytes request;
    std::uint8_t status;
  } rows[] = {
      {"checksum off by one", DataPacket(1, {4, 5, 6}, 1), 1},
      {"number skips ahead", DataPacket(2, {4, 5, 6}), 1},
      {"number goes back", DataPacket(255, {4, 5, 6}), 1},
      {"chunk length disagrees with the frame", Frame(0xFC, {1, 5, 4, 5, 6, 0xF1}), 1},
      {"too short for a packet", Frame(0xFC, {1, 0}), 1},
      {"the last packet sent again is acknowledged, not written twice", DataPacket(0, {1, 2, 3}), 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(probe_.Ask(Here(), row.request), Status(0xFC, row.status));
  }
  EXPECT_EQ(Dev().FirmwareImage(), (Bytes{1, 2, 3}));
  // The expected number is still 1; a chunk summing to 0 and an empty chunk both carry checksum 0.
  EXPECT_EQ(probe_.Ask(Here(), DataPacket(1, {0x80, 0x80})), Status(0xFC, 0));
  // An empty chunk still uses up its number but adds nothing to the image.
  EXPECT_EQ(probe_.Ask(Here(), DataPacket(2, {})), Status(0xFC, 0));
  EXPECT_EQ(Dev().FirmwareImage(), (Bytes{1, 2, 3, 0x80, 0x80}));
}

TEST_F(Firmware, StepsOutOfOrderAreRefused) {
  const struct {
    const char* what;
    Bytes request;
  } outsideUpdate[] = {
      {"erase", Frame(0xFB)},
      {"data", DataPacket(0, {1})},
      {"end", Frame(0xFD)},
      {"enter with the wrong word", Frame(0xFA, TextBytes("updata"))},
  };
  for (const auto& row : outsideUpdate) {
    SCOPED_TRACE(row.what);
    // Byte 1 of a frame is its code, which the status reply repeats.
    EXPECT_EQ(probe_.Ask(Here(), row.request), Status(row.request[1], 1));
  }
  EXPECT_FALSE(Dev().InUpdateMode());

  ASSERT_EQ(probe_.Ask(Here(), Frame(0xFA, TextBytes("update"))), Status(0xFA, 0));
  EXPECT_EQ(probe_.Ask(Here(), DataPacket(0, {1})), Status(0xFC, 1)) << "data before erase";
  EXPECT_EQ(probe_.Ask(Here(), Frame(0xFB, {0})), Status(0xFB, 1)) << "erase with a payload";
  // Counts finished updates; entering update mode without reaching 0xFD adds nothing.
  EXPECT_EQ(Dev().FirmwareUpdates(), 0);
}

TEST_F(Firmware, EnteringUpdateModeAgainStartsAFreshImage) {
  EnterAndErase();
  ASSERT_EQ(probe_.Ask(Here(), DataPacket(0, {9, 9})), Status(0xFC, 0));
  EnterAndErase();
  EXPECT_TRUE(Dev().FirmwareImage().empty());
  ASSERT_EQ(probe_.Ask(Here(), DataPacket(0, {7})), Status(0xFC, 0));
  // If the packet count had survived, number 0 would pass as a repeat and be acknowledged without
  // being written, so the status alone would not prove the fresh start.
  EXPECT_EQ(Dev().FirmwareImage(), Bytes{7});
}

TEST_F(Firmware, FirmwareDirReceivesEachImage) {
  const auto dir = std::filesystem::temp_directory_path() / ("kxsim-fw-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  bench_.Sim().SetFirmwareDir(dir.string());
  const Bytes image = RandomImage(450);
  EnterAndErase();
  // 450 bytes go out as chunks of 200, 200 and 50.
  for (std::size_t n = 0; n * 200 < image.size(); ++n) {
    const Bytes chunk(image.begin() + n * 200, image.begin() + std::min((n + 1) * 200, image.size()));
    ASSERT_EQ(probe_.Ask(Here(), DataPacket(static_cast<std::uint8_t>(n), chunk)), Status(0xFC, 0));
  }
  ASSERT_EQ(probe_.Ask(Here(), Frame(0xFD)), Status(0xFD, 0));
  // The file name is the device's dotted address followed by -1.bin. The shifts bind tighter than
  // &, so each byte is moved down before it is masked.
  const auto file = dir / ([&] {
                      const std::uint32_t a = Here();
                      return std::to_string(a >> 24) + "." + std::to_string(a >> 16 & 0xFF) + "." +
                             std::to_string(a >> 8 & 0xFF) + "." + std::to_string(a & 0xFF) + "-1.bin";
                    }());
  // The file is written just after the reply goes out.
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(file) && std::filesystem::file_size(file) == 450; }));
  std::ifstream in(file, std::ios::binary);
  // istreambuf_iterator takes the bytes raw; formatted reading would skip those that look like
  // white space.
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), image);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kxsim::test
