/*
 * Runs the firmware upload against a simulated device and compares the requests, the image the
 * device ends up with and what the host was told. A run sends 0xFA to enter update mode, 0xFB to
 * erase, the image in 0xFC packets of up to 200 bytes, and 0xFD to finish. The progress bar ties
 * the parts together: position 1 follows the enter step, each acknowledged packet adds one, and
 * the end adds the last. Tests use those positions to plant a fault or a stop at an exact point of
 * the run. The later tests cover the launch on a thread and the progress text.
 */
#include "maintenance/firmware_upload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "core/maintenance/flow_test_host.h"
#include "lang/language.h"
#include "maintenance/firmware_package.h"
#include "sim/test_bench.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes RandomImage(std::size_t size, unsigned seed = 5) {
  std::mt19937 random(seed);
  Bytes image(size);
  for (auto& b : image) b = static_cast<std::uint8_t>(random());
  return image;
}

// The command code is the second byte of a frame. The order of the requests is kept, so packet i
// of the result is the i-th one sent, resends included.
std::vector<Bytes> WithCode(const std::vector<Bytes>& requests, std::uint8_t code) {
  std::vector<Bytes> out;
  for (const Bytes& r : requests) {
    if (r.size() > 1 && r[1] == code) out.push_back(r);
  }
  return out;
}

// A frame too short to hold a code counts as 0, so it shows up in the comparison instead of being
// skipped.
std::vector<std::uint8_t> Codes(const std::vector<Bytes>& requests) {
  std::vector<std::uint8_t> codes;
  for (const Bytes& r : requests) codes.push_back(r.size() > 1 ? r[1] : 0);
  return codes;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> values;
  for (int i = first; i <= last; ++i) values.push_back(i);
  return values;
}

class FirmwareUploadTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
    bench_ = std::make_unique<kxsim::TestBench>(1, kxsim::DeviceSettings{}, 20);
    record_ = CreateDeviceRecord(bench_->AddressOf(0));
  }

  kxsim::Device& Device() { return (*bench_)[0]; }
  DeviceRecord& Record() { return *record_; }

  // Packs the image, decodes the package as the window does and puts it in the record.
  void LoadThroughPackage(const Bytes& image) {
    const auto package = EncodePackage(image, DefaultPackageKey());
    ASSERT_TRUE(package);
    PackageLoad load = DecodePackage(*package, DefaultPackageKey());
    ASSERT_TRUE(load.Ok()) << load.errorKey;
    // Moved, not copied; the upload takes the image from the record and leaves it empty, so each
    // run needs its own load.
    Record().FirmwareImage = std::move(load.image);
  }

  std::unique_ptr<kxsim::TestBench> bench_;
  DeviceRecordPtr record_;
  test::RecordingHost host_;
};

TEST_F(FirmwareUploadTest, APackageOf1241BytesGoesOutAsSevenPackets) {
  const Bytes image = RandomImage(1201);
  LoadThroughPackage(image);
  ASSERT_EQ(Record().FirmwareImage.size(), 1201u);
  // Starts at 1 so that the drop to 0 during the run and the return to 1 can both be seen.
  host_.ready = 1;
  host_.onProgress = [&](int position) {
    // Positions 2..8 follow the packets; 9 comes at the end, after the time-out went back.
    if (position >= 2 && position <= 8) {
      EXPECT_EQ(Record().Link->ReceiveTimeout, kFirmwareDataTimeout) << position;
    }
    EXPECT_EQ(host_.ready.load(), position == 9 ? 1 : 0);
  };
  ASSERT_EQ(UploadFirmware(Record(), host_), 0);

  const auto requests = Device().Requests();
  EXPECT_EQ(Codes(requests), (std::vector<std::uint8_t>{0xFA, 0xFB, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFD}));
  const auto packets = WithCode(requests, 0xFC);
  for (std::size_t i = 0; i < packets.size(); ++i) {
    // 1201 bytes are six packets of 200 and one of 1. A frame adds 6 bytes; byte 3 is the packet
    // number, counted from 0, and byte 4 the data length.
    const std::size_t length = i < 6 ? 200 : 1;
    EXPECT_EQ(packets[i].size(), length + 6) << i;
    EXPECT_EQ(packets[i][3], i) << i;
    EXPECT_EQ(packets[i][4], length) << i;
  }
  EXPECT_EQ(Device().FirmwareImage(), image);
  // The range ends at the packet count plus 2: one position for entering update mode, seven for
  // the packets and one for the end.
  EXPECT_EQ(host_.ranges, (std::vector<std::pair<int, int>>{{1, 9}}));
  EXPECT_EQ(host_.positions, Range(1, 9));
  EXPECT_EQ(host_.lines, (std::vector<std::string>{"正在进入固件更新模式（较慢），请稍后……", "进入固件更新模式 成功",
                                                   "开始擦除固件……", "擦除固件 成功", "正在更新固件…………",
                                                   "固件更新完毕，开始重启……", "重启设备 成功"}));
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(host_.ready.load(), 1);
  EXPECT_TRUE(Record().FirmwareImage.empty());
  EXPECT_EQ(Record().Link->ReceiveTimeout, kDefaultReceiveTimeout);
}

TEST_F(FirmwareUploadTest, AMultipleOf200EndsWithAFullPacket) {
  Record().FirmwareImage = RandomImage(1400);
  ASSERT_EQ(UploadFirmware(Record(), host_), 0);
  const auto packets = WithCode(Device().Requests(), 0xFC);
  // 1400 is exactly 7 x 200, so no empty eighth packet may follow.
  ASSERT_EQ(packets.size(), 7u);
  EXPECT_EQ(packets.back()[4], 200);
  EXPECT_EQ(host_.ranges.front(), std::make_pair(1, 9));
}

TEST_F(FirmwareUploadTest, PacketNumbersWrapAfter255) {
  // 51,417 bytes make 258 packets, enough for the one-byte packet number to pass 255: packet 256
  // goes out as 0 and packet 257 as 1.
  const Bytes image = RandomImage(257 * 200 + 17);
  Record().FirmwareImage = image;
  ASSERT_EQ(UploadFirmware(Record(), host_), 0);
  const auto packets = WithCode(Device().Requests(), 0xFC);
  ASSERT_EQ(packets.size(), 258u);
  EXPECT_EQ(packets[255][3], 255);
  EXPECT_EQ(packets[256][3], 0);
  EXPECT_EQ(packets[257][3], 1);
  EXPECT_EQ(Device().FirmwareImage(), image);
  EXPECT_EQ(host_.positions.back(), 260);
}

TEST_F(FirmwareUploadTest, AFailedPacketNamesItsNumberAndSendsNoEnd) {
  for (const int failing : {0, 3}) {
    SCOPED_TRACE(failing);
    // Both rounds use the same device, so the refusal left by the first round is taken away and
    // its requests are cleared.
    Device().SetFault(0xFC, kxsim::Fault{});
    Device().ClearRequests();
    test::RecordingHost host;
    // The device starts refusing once `failing` packets have been taken.
    host.onProgress = [&](int position) {
      // Position 1 comes before the first packet, so with 0 packet 0 is refused. Position 4
      // follows the acknowledgement of packet 2, so with 3 the refusal meets packet 3.
      if (position == failing + 1) Device().SetFault(0xFC, kxsim::Fault{.refuseStatus = 2});
    };
    Record().FirmwareImage = RandomImage(2000);
    EXPECT_EQ(UploadFirmware(Record(), host), 2);

    const auto requests = Device().Requests();
    // The refused packet is counted once: a refusal is not sent again.
    EXPECT_EQ(WithCode(requests, 0xFC).size(), static_cast<std::size_t>(failing + 1));
    EXPECT_TRUE(WithCode(requests, 0xFD).empty());
    ASSERT_EQ(host.messages.size(), 2u);
    // The refusal is named with the device's status byte.
    EXPECT_EQ(host.messages[0].text, "传送固件第" + std::to_string(failing) + "个包时出错：失败（设备状态 2）");
    EXPECT_EQ(host.messages[0].caption, "Tavrel");
    EXPECT_EQ(host.messages[1].text, "---更新固件失败，请勿断电或者重启设备，请重新更新固件");
    EXPECT_EQ(host.messages[1].caption, "Tavrel");
    // The box that names the packet appears while the flow still holds ready at 0; the general
    // failure box appears after ready is back at 1.
    EXPECT_EQ(host.readyDuringMessages, (std::vector<int>{0, 1}));
    EXPECT_EQ(host.lines.back(), "---更新固件失败，请勿断电或者重启设备，请重新更新固件");
    // The bar stays at the last packet the device acknowledged, not one more.
    EXPECT_EQ(host.positions.back(), failing + 1);
    EXPECT_EQ(FirmwarePacketsSent(host.positions.back(), FirmwarePacketCount(2000)), failing);
    EXPECT_TRUE(Record().FirmwareImage.empty());
    EXPECT_EQ(Record().Link->ReceiveTimeout, kDefaultReceiveTimeout);
  }
}

TEST_F(FirmwareUploadTest, AFailingEnterOrEraseStopsWithTheTimeOutBackAt800) {
  struct Case {
    std::uint8_t code;
    std::vector<std::uint8_t> sent;
    std::string outcome;
    std::vector<int> positions;
  };
  const Case cases[] = {
      {0xFA, {0xFA}, "进入固件更新模式 失败", {}},
      {0xFB, {0xFA, 0xFB}, "擦除固件 失败", {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.code});
    Device().SetFault(0xFA, kxsim::Fault{});
    Device().SetFault(0xFB, kxsim::Fault{});
    // A wrong length byte in the reply gives the return value 1 and the length error in the log.
    // The code is still sent once, so such a reply is not retried.
    Device().SetFault(c.code, kxsim::Fault{.lengthByte = 2});
    Device().ClearRequests();
    test::RecordingHost host;
    Record().FirmwareImage = RandomImage(1024);
    EXPECT_EQ(UploadFirmware(Record(), host), 1);
    EXPECT_EQ(Codes(Device().Requests()), c.sent);
    // 1024 bytes need six packets, hence 8. The range is set before the enter step, as it is there
    // even when that step fails.
    EXPECT_EQ(host.ranges, (std::vector<std::pair<int, int>>{{1, 8}}));
    EXPECT_EQ(host.positions, c.positions);
    EXPECT_NE(std::find(host.lines.begin(), host.lines.end(), c.outcome + "接收长度错误"), host.lines.end());
    EXPECT_EQ(host.lines.back(), "---更新固件失败，请勿断电或者重启设备，请重新更新固件");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Tavrel");
    EXPECT_EQ(Record().Link->ReceiveTimeout, kDefaultReceiveTimeout);
    EXPECT_EQ(Record().Link->RetryCount, 3);
    EXPECT_TRUE(Record().FirmwareImage.empty());
    EXPECT_EQ(host.ready.load(), 1);
  }
}

TEST_F(FirmwareUploadTest, AFailingEndIsReported) {
  Device().SetFault(0xFD, kxsim::Fault{.refuseStatus = 2});
  Record().FirmwareImage = RandomImage(1024);
  EXPECT_EQ(UploadFirmware(Record(), host_), 2);
  ASSERT_GE(host_.lines.size(), 2u);
  // The last line is the general failure text, so the line that names the step is the one before
  // it.
  EXPECT_EQ(host_.lines[host_.lines.size() - 2], "重启设备 失败" + Record().ResultText);
  EXPECT_EQ(host_.messages.size(), 1u);
  // Six packets and the end: the last position is posted even though the device refused 0xFD.
  EXPECT_EQ(host_.positions.back(), 8);
}

// A status reply carries no packet number: a late acknowledgement of packet 5 must not pass for
// packet 6's, or a device that writes packets as they come would end with 6 missing.
TEST_F(FirmwareUploadTest, ALateAckAndALostPacketStillGiveTheExactImage) {
  Device().SetFirmwareAnyOrder(true);
  // The delay outlasts the wait for a reply, so packet 5 is sent again; with times = 1 the resend
  // is answered without delay. Packet 6 then loses its first reply while the late one is still
  // due.
  Device().SetFault(0xFC, kxsim::Fault{.delayMs = 1300, .packet = 5, .times = 1});
  Device().SetFault(0xFC, kxsim::Fault{.dropFirst = 1, .packet = 6});
  const Bytes image = RandomImage(2000);
  Record().FirmwareImage = image;
  ASSERT_EQ(UploadFirmware(Record(), host_), 0);
  EXPECT_EQ(Device().FirmwareImage(), image);
  const auto packets = WithCode(Device().Requests(), 0xFC);
  std::vector<int> numbers;
  for (const Bytes& p : packets) numbers.push_back(p[3]);
  // 5 and 6 each appear twice, once for the late and once for the lost acknowledgement, and the
  // order still never runs backwards.
  EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3, 4, 5, 5, 6, 6, 7, 8, 9}));
}

TEST_F(FirmwareUploadTest, AStopRequestEndsBetweenPacketsInUpdateMode) {
  host_.onProgress = [&](int position) {
    if (position == 4) host_.stopRequested = 1;  // packet 2 was acknowledged
  };
  Record().FirmwareImage = RandomImage(2000);
  EXPECT_EQ(UploadFirmware(Record(), host_), kFlowStopped);
  const auto requests = Device().Requests();
  EXPECT_EQ(WithCode(requests, 0xFC).size(), 3u);
  EXPECT_TRUE(WithCode(requests, 0xFD).empty());
  // No 0xFD was sent, so the device stays in update mode after the stop.
  EXPECT_TRUE(Device().InUpdateMode());
  EXPECT_EQ(host_.lines.back(), "已按要求在当前命令完成后停止");
  EXPECT_TRUE(host_.messages.empty()) << "a stop the user asked for is no failure box";
  EXPECT_EQ(FirmwarePacketsSent(host_.positions.back(), 10), 3);
  EXPECT_EQ(host_.ready.load(), 1);
}

TEST_F(FirmwareUploadTest, AnEmptyImageSendsNothing) {
  EXPECT_NE(UploadFirmware(Record(), host_), 0);
  EXPECT_TRUE(Device().Requests().empty());
  EXPECT_EQ(host_.ready.load(), 1);
}

TEST_F(FirmwareUploadTest, TheLaunchHoldsTheRecordBusyAndRefusesASecond) {
  auto host = std::make_shared<test::RecordingHost>();
  const Bytes image = RandomImage(1100);
  std::thread worker = LaunchFirmwareUpload(record_, host, image);
  ASSERT_TRUE(worker.joinable());
  // Checked right after the launch returns, so the launch has to mark the record busy before that;
  // if the worker did it, this check would race with the thread.
  EXPECT_TRUE(Record().busy.load());
  std::thread second = LaunchFirmwareUpload(record_, host, RandomImage(1024, 9));
  // A refused launch returns an empty thread, which must not be joined.
  EXPECT_FALSE(second.joinable());
  worker.join();
  EXPECT_FALSE(Record().busy.load());
  // The first image arrives whole, so the refused call did not replace the one in the record.
  EXPECT_EQ(Device().FirmwareImage(), image);
  EXPECT_TRUE(Record().FirmwareImage.empty());
}

TEST(FirmwareProgress, PositionsAndTexts) {
  EXPECT_EQ(FirmwarePacketCount(1201), 7);
  EXPECT_EQ(FirmwarePacketCount(1400), 7);
  EXPECT_EQ(FirmwarePacketCount(2'000'000), 10'000);
  // The number sent is the position less 1, held between 0 and the packet count: 0 gives 0, and
  // the end position 9 gives 7, not 8.
  EXPECT_EQ(FirmwarePacketsSent(0, 7), 0);
  EXPECT_EQ(FirmwarePacketsSent(1, 7), 0);
  EXPECT_EQ(FirmwarePacketsSent(2, 7), 1);
  EXPECT_EQ(FirmwarePacketsSent(8, 7), 7);
  EXPECT_EQ(FirmwarePacketsSent(9, 7), 7);
}

class FirmwareProgressTextTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
  }
};

TEST_F(FirmwareProgressTextTest, EstimatesTheTimeLeftFromThePaceSoFar) {
  using std::chrono::milliseconds;
  EXPECT_EQ(FirmwareProgressText(0, 10'000, milliseconds(0)), "已发送 0/10000 个数据包");
  // 100 packets in 5 s are 50 ms each; the 9900 left need 495 s, shown as 8:15. With nothing sent
  // there is no pace, so the line above has no estimate.
  EXPECT_EQ(FirmwareProgressText(100, 10'000, milliseconds(5'000)), "已发送 100/10000 个数据包，剩余约 8:15");
  EXPECT_EQ(FirmwareProgressText(10, 10'000, milliseconds(5'000)), "已发送 10/10000 个数据包，剩余约 1:23:15");
  EXPECT_EQ(FirmwareProgressText(7, 7, milliseconds(400)), "已发送 7/7 个数据包，剩余约 0:00");
  // Two packets at 10 ms leave 20 ms, which is rounded up to a whole second; 0:00 is kept for a
  // finished transfer.
  EXPECT_EQ(FirmwareProgressText(1, 3, milliseconds(10)), "已发送 1/3 个数据包，剩余约 0:01");
}

}  // namespace
}  // namespace tavrel
