#include "tools/virtual_com_file.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>

#include "app/flow_host.h"
#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "lang/language.h"
#include "support/log_host.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

using test::LogHost;

// The file as "[Section]" and "key=value" lines in order, blank lines left out.
std::vector<std::string> Entries(const std::filesystem::path& path) {
  std::istringstream in(test::TempHome::ReadBytes(path));
  std::vector<std::string> entries;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) entries.push_back(line);
  }
  return entries;
}

// A device whose port i serves on 4001 + i and connects out to 5000 + i (ports at 192.168.1.100).
std::unique_ptr<DeviceRecord> Device(int ports, std::uint8_t mode = 0) {
  auto made = std::make_unique<DeviceRecord>(TextToIp("192.168.1.100"));
  DeviceRecord& record = *made;
  record.DevIp = TextToIp("192.168.1.100");
  record.PortCount = static_cast<std::uint8_t>(ports);
  record.Ports.resize(static_cast<std::size_t>(ports));
  for (int i = 0; i < ports; ++i) {
    PortParams& port = record.Ports[static_cast<std::size_t>(i)];
    port.ComNetMode = mode;
    port.ComNetPort = static_cast<std::uint16_t>(4001 + i);
    port.ComNetServerPort = static_cast<std::uint16_t>(5000 + i);
  }
  ProposeVirtualComs(record);
  return made;
}

class VirtualComFileTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
  }
  std::filesystem::path File() const { return Home() / "ComVertCfg.ini"; }

  LogHost host_;
};

TEST_F(VirtualComFileTest, TwoPortDeviceGivesExactlyTheDriversSections) {
  DeviceRecord record(TextToIp("10.0.0.7"));  // the address it answered from is not what counts
  record.DevIp = TextToIp("192.168.1.100");
  record.PortCount = 2;
  record.Ports.resize(2);
  record.Ports[0].ComNetMode = 0;  // TcpServer on 4001
  record.Ports[0].ComNetPort = 4001;
  record.Ports[0].ComNetServerPort = 0;
  record.Ports[1].ComNetMode = 1;  // TcpClient from 4002 towards server port 5000
  record.Ports[1].ComNetPort = 4002;
  record.Ports[1].ComNetServerPort = 5000;
  ProposeVirtualComs(record);

  ASSERT_TRUE(WriteVirtualComFile(record, File(), host_));
  EXPECT_EQ(Entries(File()), (std::vector<std::string>{
                                 "[CommnParam]",
                                 "init=yes",
                                 "TotalNum=2",
                                 "WinStart=1",
                                 "NetConnectMode=0",
                                 "NetTryTime=1000",
                                 "NetExcTime=500",
                                 "[CfgTemp]",
                                 "ComOpMode=1",
                                 "ComLocalPort=5000",
                                 "RemotIp=192.168.1.100",
                                 "RemotPort=4002",
                                 "[ComVirtMap1]",
                                 "NetOpMode=1",
                                 "ComNum=2",
                                 "NetLocalPort=0",
                                 "NetRemoteIp=192.168.1.100",
                                 "NetRemotePort=4001",
                                 "[ComVirtMap2]",
                                 "NetOpMode=0",
                                 "ComNum=3",
                                 "NetLocalPort=5000",
                                 "NetRemoteIp=192.168.1.100",
                                 "NetRemotePort=4002",
                             }));
  EXPECT_TRUE(host_.Lines().empty());
}

TEST_F(VirtualComFileTest, NetOpModeExchangesTheTcpRolesAndKeepsUdp) {
  struct Row {
    std::uint8_t comNetMode;
    const char* netOpMode;
  };
  for (const Row row : {Row{0, "1"}, Row{1, "0"}, Row{2, "2"}, Row{3, "2"}}) {
    ASSERT_TRUE(WriteVirtualComFile(*Device(1, row.comNetMode), File(), host_));
    EXPECT_EQ(ProfileReadString(File(), "ComVirtMap1", "NetOpMode", "", 9), row.netOpMode) << int{row.comNetMode};
  }
}

TEST_F(VirtualComFileTest, ComNumIsTheChosenComPortMinusOne) {
  auto made = Device(2);
  DeviceRecord& record = *made;
  record.Ports[0].VirtualComIndex = 0;    // COM1
  record.Ports[1].VirtualComIndex = 253;  // COM254
  ASSERT_TRUE(WriteVirtualComFile(record, File(), host_));
  EXPECT_EQ(ProfileReadString(File(), "ComVirtMap1", "ComNum", "", 9), "0");
  EXPECT_EQ(ProfileReadString(File(), "ComVirtMap2", "ComNum", "", 9), "253");
}

TEST_F(VirtualComFileTest, ProposalsAreCom3OnwardsForTheFirstEightPorts) {
  auto made = Device(10);
  DeviceRecord& record = *made;
  for (auto& port : record.Ports) port.VirtualComIndex = 77;
  ProposeVirtualComs(record);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(record.Ports[static_cast<std::size_t>(i)].VirtualComIndex, i + 2);
  EXPECT_EQ(record.Ports[8].VirtualComIndex, 77) << "ports past the eighth have no list";
  EXPECT_EQ(record.Ports[9].VirtualComIndex, 77);
}

TEST_F(VirtualComFileTest, SmallerExportLeavesTheLargerOnesPortSectionsAndOtherContent) {
  WriteBytes(File(), "[Driver]\r\nVersion=3\r\n[CommnParam]\r\nLanguage=cn\r\n");
  ASSERT_TRUE(WriteVirtualComFile(*Device(8), File(), host_));
  auto small = Device(2, 2);
  small->DevIp = TextToIp("10.1.2.3");
  ASSERT_TRUE(WriteVirtualComFile(*small, File(), host_));

  EXPECT_EQ(ProfileReadString(File(), "CommnParam", "TotalNum", "", 9), "2");
  EXPECT_EQ(ProfileReadString(File(), "CommnParam", "Language", "", 9), "cn");
  EXPECT_EQ(ProfileReadString(File(), "Driver", "Version", "", 9), "3");
  EXPECT_EQ(ProfileReadString(File(), "CfgTemp", "RemotPort", "", 9), "4002");
  EXPECT_EQ(ProfileReadString(File(), "ComVirtMap2", "NetOpMode", "", 9), "2");
  EXPECT_EQ(ProfileReadString(File(), "ComVirtMap2", "NetRemoteIp", "", 99), "10.1.2.3");
  for (int n = 3; n <= 8; ++n) {
    const std::string section = "ComVirtMap" + std::to_string(n);
    EXPECT_EQ(ProfileReadString(File(), section, "NetRemotePort", "", 9), std::to_string(4000 + n)) << section;
    EXPECT_EQ(ProfileReadString(File(), section, "NetRemoteIp", "", 99), "192.168.1.100") << section;
  }
  // Each key is replaced in place: still one section of each name.
  const std::vector<std::string> entries = Entries(File());
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "[ComVirtMap1]"), 1);
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "[CommnParam]"), 1);
}

TEST_F(VirtualComFileTest, MoreThanEightPortsWriteTheFirstEightAndSaySo) {
  ASSERT_TRUE(WriteVirtualComFile(*Device(10), File(), host_));
  EXPECT_EQ(ProfileReadString(File(), "CommnParam", "TotalNum", "", 9), "8");
  EXPECT_EQ(ProfileReadString(File(), "CfgTemp", "ComLocalPort", "", 9), "5007") << "port 8 is the last one written";
  EXPECT_EQ(ProfileReadString(File(), "CfgTemp", "RemotPort", "", 9), "4008");
  EXPECT_EQ(ProfileReadString(File(), "ComVirtMap8", "ComNum", "", 9), "9");
  EXPECT_EQ(ProfileReadString(File(), "ComVirtMap9", "ComNum", "<none>", 9), "<none>");
  EXPECT_EQ(host_.Lines(), std::vector<std::string>{"该设备有10个串口，虚拟串口配置文件只包含前8个串口"});
}

TEST_F(VirtualComFileTest, DeviceWithoutPortsIsRefusedAndWritesNothing) {
  auto record = Device(0);
  EXPECT_EQ(VirtualComRefusal(*record), "该设备没有串口，无法生成虚拟串口配置文件");
  EXPECT_FALSE(WriteVirtualComFile(*record, File(), host_));
  EXPECT_FALSE(std::filesystem::exists(File()));
  EXPECT_EQ(VirtualComRefusal(*Device(1)), "");
}

TEST_F(VirtualComFileTest, PortCountWithoutPortBlocksCoversOnlyTheBlocks) {
  auto record = Device(3);
  record->PortCount = 5;  // the blocks of a read that has not finished
  EXPECT_EQ(VirtualComPortCount(*record), 3);
  ASSERT_TRUE(WriteVirtualComFile(*record, File(), host_));
  EXPECT_EQ(ProfileReadString(File(), "CommnParam", "TotalNum", "", 9), "3");
}

TEST_F(VirtualComFileTest, FolderInPlaceOfTheFileIsNotReplaced) {
  std::filesystem::create_directories(File());
  EXPECT_FALSE(WriteVirtualComFile(*Device(2), File(), host_));
  EXPECT_TRUE(std::filesystem::is_directory(File()));
  EXPECT_FALSE(WriteVirtualComFile(*Device(2), Home() / "missing" / "ComVertCfg.ini", host_));
}

}  // namespace
}  // namespace tavrel
