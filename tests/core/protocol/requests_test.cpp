#include "protocol/requests.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavrel {
namespace {

using requests::Frame;

// A record with a distinct value in every field, so a swapped or misplaced field shows.
void FillSample(DeviceRecord& r) {
  r.DevMac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  const char name[] = "KX-NAME";
  std::copy(name, name + 7, r.DevName.begin());
  r.IpAllocType = 1;
  r.DevIp = 0xC0A80105;
  r.DevIpMask = 0xFFFFFF00;
  r.DevIpGate = 0xC0A80101;
  r.DnsServer1 = 0x08080808;
  r.DnsServer2 = 0x01020304;
  r.ResEnable = 1;
  r.ReportServerIp = 0x0A000001;
  r.ReportServerPort = 0x270F;
  r.ReportServerTime = 5;
  r.Ports.resize(2);
  PortParams& p = r.Ports[1];
  p.ComBtv = 7;
  p.ComDataLen = 8;
  p.ComStop = 1;
  p.ComCheck = 2;
  p.ComNetMode = 1;
  p.ComNetLive = 9;
  p.ComNetPort = 0x1388;
  p.ComNetServerIp = 0xC0A8010A;
  p.ComNetServerPort = 0x2328;
  p.ComNetServerType = 1;
  const char host[] = "ab.cn";
  std::copy(host, host + 5, p.ComNetSerhttp.begin());
  r.ExtGroups = {ExtGroup{1, 2, 0x1234, 0x0A0B0C0D, 0x5678}, ExtGroup{0x101, 0, 1, 2, 3}};
  r.SetUnlockPassword("pw");
}

struct FrameCase {
  const char* name;
  std::function<Frame(DeviceRecord&)> encode;
  Frame expected;
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

class RequestFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(RequestFrameTest, IsByteExact) {
  DeviceRecord record(0x7F000002);
  FillSample(record);
  EXPECT_EQ(GetParam().encode(record), GetParam().expected);
}

Frame WithZeros(Frame head, std::size_t zeros) {
  head.insert(head.end(), zeros, 0);
  return head;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RequestFrameTest,
    ::testing::Values(
        FrameCase{"search", [](DeviceRecord&) { return requests::Search(); },
                  {0xFF, 0x79, 7, 's', 'e', 'a', 'r', 'c', 'h', 0}},
        FrameCase{"unlock", [](DeviceRecord& r) { return requests::Unlock(r); }, {0xFF, 0x02, 3, 'p', 'w', 0}},
        FrameCase{"unlock_empty",
                  [](DeviceRecord& r) {
                    r.SetUnlockPassword("");
                    return requests::Unlock(r);
                  },
                  {0xFF, 0x02, 1, 0}},
        FrameCase{"unlock_long_sends_13",
                  [](DeviceRecord& r) {
                    r.SetUnlockPassword("ABCDEFGHIJKLMNOP");
                    return requests::Unlock(r);
                  },
                  {0xFF, 0x02, 14, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 0}},
        FrameCase{"set_password_long_sends_12",
                  [](DeviceRecord& r) {
                    r.SetUnlockPassword("ABCDEFGHIJKLMNOP");
                    return requests::SetPassword(r);
                  },
                  {0xFF, 0x0B, 13, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 0}},
        FrameCase{"set_password", [](DeviceRecord& r) { return requests::SetPassword(r); },
                  {0xFF, 0x0B, 3, 'p', 'w', 0}},
        FrameCase{"set_dev_name", [](DeviceRecord& r) { return requests::SetDevName(r); },
                  {0xFF, 0x03, 7, 'K', 'X', '-', 'N', 'A', 'M', 'E'}},
        FrameCase{"set_dev_name_ten_no_zero",
                  [](DeviceRecord& r) {
                    r.DevName = {'K', 'X', '0', '1', '2', '3', '4', '5', '6', '7'};
                    return requests::SetDevName(r);
                  },
                  {0xFF, 0x03, 10, 'K', 'X', '0', '1', '2', '3', '4', '5', '6', '7'}},
        FrameCase{"set_dev_name_empty",
                  [](DeviceRecord& r) {
                    r.DevName.fill(0);
                    return requests::SetDevName(r);
                  },
                  {0xFF, 0x03, 0}},
        FrameCase{"set_mac", [](DeviceRecord& r) { return requests::SetMac(r); },
                  {0xFF, 0x04, 6, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
        FrameCase{"set_res_enable", [](DeviceRecord& r) { return requests::SetResEnable(r); }, {0xFF, 0x05, 1, 1}},
        FrameCase{"set_ip_alloc", [](DeviceRecord& r) { return requests::SetIpAllocType(r); }, {0xFF, 0x06, 1, 1}},
        FrameCase{"set_net_params", [](DeviceRecord& r) { return requests::SetNetParams(r); },
                  {0xFF, 0x07, 12, 192, 168, 1, 5, 255, 255, 255, 0, 192, 168, 1, 1}},
        FrameCase{"set_ip_report", [](DeviceRecord& r) { return requests::SetIpReport(r); },
                  {0xFF, 0x08, 7, 10, 0, 0, 1, 0x27, 0x0F, 5}},
        FrameCase{"set_com_base", [](DeviceRecord& r) { return requests::SetComBase(r, 1); },
                  {0xFF, 0x09, 6, 1, 0, 7, 8, 1, 2}},
        FrameCase{"set_com_net", [](DeviceRecord& r) { return requests::SetComNet(r, 1); },
                  {0xFF, 0x0A, 11, 1, 1, 9, 0x13, 0x88, 192, 168, 1, 10, 0x23, 0x28}},
        FrameCase{"factory_reset", [](DeviceRecord&) { return requests::FactoryReset(); },
                  {0xFF, 0x0C, 6, 'r', 'e', 's', 'e', 't', 0}},
        FrameCase{"save_and_restart", [](DeviceRecord&) { return requests::SaveAndRestart(); },
                  {0xFF, 0x0D, 6, 's', 'a', 'v', 'e', 'r', 0}},
        FrameCase{"set_dns", [](DeviceRecord& r) { return requests::SetDns(r); },
                  {0xFF, 0x0E, 8, 8, 8, 8, 8, 1, 2, 3, 4}},
        FrameCase{"set_com_net_comm_pads_30", [](DeviceRecord& r) { return requests::SetComNetComm(r, 1); },
                  WithZeros({0xFF, 0x0F, 32, 1, 1, 'a', 'b', '.', 'c', 'n'}, 25)},
        FrameCase{"set_ext_params", [](DeviceRecord& r) { return requests::SetExtParams(r); },
                  {0xFF, 0x71, 21, 2, 1, 2, 0x12, 0x34, 10, 11, 12, 13, 0x56, 0x78, 0x01, 0, 0, 1, 0, 0, 0, 2, 0, 3}},
        FrameCase{"set_ext_params_none",
                  [](DeviceRecord& r) {
                    r.ExtGroups.clear();
                    return requests::SetExtParams(r);
                  },
                  {0xFF, 0x71, 1, 0}},
        FrameCase{"get_res_enable", [](DeviceRecord&) { return requests::Read(0x81); }, {0xFF, 0x81, 0}},
        FrameCase{"get_com_net_comm", [](DeviceRecord&) { return requests::PortRead(0x87, 1); }, {0xFF, 0x87, 1, 1}},
        FrameCase{"enter_update", [](DeviceRecord&) { return requests::EnterFirmwareUpdate(); },
                  {0xFF, 0xFA, 7, 'u', 'p', 'd', 'a', 't', 'e', 0}},
        FrameCase{"erase", [](DeviceRecord&) { return requests::EraseFirmware(); }, {0xFF, 0xFB, 0}},
        FrameCase{"end_update", [](DeviceRecord&) { return requests::EndFirmwareUpdate(); }, {0xFF, 0xFD, 0}},
        FrameCase{"firmware_data",
                  [](DeviceRecord&) {
                    const std::uint8_t chunk[] = {1, 2, 3};
                    return requests::FirmwareData(9, chunk);
                  },
                  {0xFF, 0xFC, 6, 9, 3, 1, 2, 3, 0xFA}},
        FrameCase{"firmware_data_empty", [](DeviceRecord&) { return requests::FirmwareData(4, {}); },
                  {0xFF, 0xFC, 3, 4, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestFrameTest, FirmwareChecksumMakesChunkSumZero) {
  const std::uint8_t a[] = {0x80, 0x80};
  EXPECT_EQ(requests::FirmwareChecksum(a), 0x00);
  const std::uint8_t b[] = {1, 2, 3};
  EXPECT_EQ(requests::FirmwareChecksum(b), 0xFA);
  std::vector<std::uint8_t> big(200);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 37 + 11);
  unsigned sum = requests::FirmwareChecksum(big);
  for (auto v : big) sum += v;
  EXPECT_EQ(sum % 256, 0u);
}

TEST(RequestFrameTest, ExtGroupsAndChunksNeverOverflowTheLengthByte) {
  DeviceRecord r(0);
  r.ExtGroups.resize(30);
  const Frame ext = requests::SetExtParams(r);
  EXPECT_EQ(ext[2], 251);
  EXPECT_EQ(ext.size(), 254u);
  const std::vector<std::uint8_t> chunk(300, 1);
  const Frame data = requests::FirmwareData(0, chunk);
  EXPECT_EQ(data[2], 255);
  EXPECT_EQ(data[4], 252);
  EXPECT_EQ(data.size(), 258u);
}

}  // namespace
}  // namespace tavrel
