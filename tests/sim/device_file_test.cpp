#include "sim/device_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "sim/command_line.h"

namespace kxsim::test {
namespace {

constexpr const char* kIni =
    "; two simulated devices\n"
    "[first]\n"
    "Address = 127.0.0.9\r\n"
    "MAC=00-1a-2b-3c-4d-5e\n"
    "name = \"KX-FIRST \"\n"
    "version=V2.0\n"
    "ports=2\n"
    "ext=1\n"
    "password=\xC3\xDC\xC2\xEB\n"  // GBK bytes pass through untouched
    "restartMs=50\n"
    "ipAllocType=1\n"
    "devIp=192.168.1.9\n"
    "devIpMask=255.255.0.0\n"
    "devIpGate=192.168.1.1\n"
    "dnsServer1=8.8.8.8\n"
    "dnsServer2=8.8.4.4\n"
    "resEnable=0\n"
    "reportServerIp=127.0.0.1\n"
    "reportServerPort=9000\n"
    "reportServerTime=3\n"
    "extGroups=2\n"
    "firmwareAnyOrder=1\n"
    "name=ignored, the first occurrence counts\n"
    "[second]\n"
    "address=127.0.0.10\n";

constexpr const char* kJson = R"([
  {"Address": "127.0.0.9", "MAC": "00-1a-2b-3c-4d-5e", "name": "KX-FIRST ", "version": "V2.0",
   "ports": 2, "ext": 1, "password": "\u00c3", "restartMs": 50, "ipAllocType": 1,
   "devIp": "192.168.1.9", "devIpMask": "255.255.0.0", "devIpGate": "192.168.1.1",
   "dnsServer1": "8.8.8.8", "dnsServer2": "8.8.4.4", "resEnable": false,
   "reportServerIp": "127.0.0.1", "reportServerPort": 9000, "reportServerTime": 3, "extGroups": 2,
   "firmwareAnyOrder": true},
  {"address": "127.0.0.10"}
])";

DeviceConfig ExpectedFirst(const std::string& password) {
  DeviceConfig d;
  d.address = 0x7F000009;
  d.restartMs = 50;
  d.firmwareAnyOrder = true;
  DeviceSettings& s = d.settings;
  s.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  s.name = "KX-FIRST ";
  s.version = "V2.0";
  s.portCount = 2;
  s.extKind = 1;
  s.password = password;
  s.ipAllocType = 1;
  s.devIp = 0xC0A80109;
  s.devIpMask = 0xFFFF0000;
  s.devIpGate = 0xC0A80101;
  s.dnsServer1 = 0x08080808;
  s.dnsServer2 = 0x08080404;
  s.resEnable = 0;
  s.reportServerIp = 0x7F000001;
  s.reportServerPort = 9000;
  s.reportServerTime = 3;
  s.extGroups.resize(2);
  return d;
}

void ExpectSameDevice(const DeviceConfig& actual, const DeviceConfig& expected) {
  EXPECT_EQ(actual.address, expected.address);
  EXPECT_EQ(actual.restartMs, expected.restartMs);
  EXPECT_EQ(actual.firmwareAnyOrder, expected.firmwareAnyOrder);
  EXPECT_EQ(actual.settings, expected.settings);
}

TEST(DeviceFile, IniSectionsDescribeDevices) {
  std::vector<DeviceConfig> devices;
  std::string error;
  ASSERT_TRUE(ParseDeviceText(kIni, devices, error)) << error;
  ASSERT_EQ(devices.size(), 2u);
  ExpectSameDevice(devices[0], ExpectedFirst("\xC3\xDC\xC2\xEB"));
  DeviceConfig second;
  second.address = 0x7F00000A;
  second.settings.name = "KX-SIM-1";
  second.settings.mac = DefaultMac(0x7F00000A);
  ExpectSameDevice(devices[1], second);
}

TEST(DeviceFile, JsonArrayDescribesTheSameDevices) {
  std::vector<DeviceConfig> devices;
  std::string error;
  ASSERT_TRUE(ParseDeviceText(std::string("\xEF\xBB\xBF") + kJson, devices, error)) << error;
  ASSERT_EQ(devices.size(), 2u);
  ExpectSameDevice(devices[0], ExpectedFirst("\xC3\x83"));  // \u00c3 as UTF-8
  EXPECT_EQ(devices[1].address, 0x7F00000Au);
  EXPECT_EQ(devices[1].settings.name, "KX-SIM-1");
}

TEST(DeviceFile, BadDescriptionsAreRefusedWithAReason) {
  const struct {
    const char* what;
    std::string text;
    const char* reason;
  } rows[] = {
      {"no address", "[a]\nname=KX-1\n", "device 1: no address"},
      {"address off the loopback", "[a]\naddress=192.168.1.5\n", "192.168.1.5 is not a 127.x address"},
      {"unknown key", "[a]\naddress=127.0.0.2\ncolour=red\n", "unknown key colour"},
      {"bad MAC", "[a]\naddress=127.0.0.2\nmac=00:11:22:33:44\n", "bad value"},
      {"name too long", "[a]\naddress=127.0.0.2\nname=KX-ELEVEN01\n", "bad value"},
      {"too many ports", "[a]\naddress=127.0.0.2\nports=64\n", "bad value"},
      {"negative number", "[a]\naddress=127.0.0.2\nrestartMs=-1\n", "bad value"},
      {"bad address text", "[a]\naddress=127.0.0.256\n", "bad value"},
      {"second device bad", "[a]\naddress=127.0.0.2\n[b]\naddress=10.0.0.1\n", "device 2:"},
      {"nothing", "; only a comment\n", "no devices"},
      {"broken JSON", R"([{"address": "127.0.0.2",}])", "expected a member name"},
      {"JSON not an array of objects", R"([1, 2])", "device 1: not an object"},
      {"nested JSON value", R"([{"address": ["127.0.0.2"]}])", "must be a number or a text"},
      {"JSON with trailing text", R"([{"address": "127.0.0.2"}] x)", "after the document"},
      {"INI whose first section looks like an array", "[1]\nname=KX-1\n", "device 1: no address"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<DeviceConfig> devices{DeviceConfig{}};
    std::string error;
    EXPECT_FALSE(ParseDeviceText(row.text, devices, error));
    EXPECT_NE(error.find(row.reason), std::string::npos) << error;
    EXPECT_EQ(devices.size(), 1u) << "the caller's list is left alone";
  }
}

TEST(DeviceFile, LoadsFromAFileAndNamesAMissingOne) {
  const auto path =
      std::filesystem::temp_directory_path() / ("kxsim-devices-" + std::to_string(std::random_device{}()));
  {
    std::ofstream out(path, std::ios::binary);
    out << kJson;
  }
  std::vector<DeviceConfig> devices;
  std::string error;
  EXPECT_TRUE(LoadDeviceFile(path.string(), devices, error)) << error;
  EXPECT_EQ(devices.size(), 2u);
  std::filesystem::remove(path);
  EXPECT_FALSE(LoadDeviceFile(path.string(), devices, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST(DeviceFile, GeneratedDevicesAreNumberedFromTheFirstAddress) {
  std::vector<DeviceConfig> devices;
  std::string error;
  ASSERT_TRUE(GenerateDevices(3, 0x7F0000FE, devices, error)) << error;
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[2].address, 0x7F000100u);
  EXPECT_EQ(devices[2].settings.name, "KX-SIM-2");
  EXPECT_NE(devices[0].settings.mac, devices[1].settings.mac);
  EXPECT_EQ(devices[1].settings.password, "88888") << "the password the demo's devices have";
  EXPECT_FALSE(GenerateDevices(10, 0x7FFFFFFA, devices, error)) << "would leave 127/8";
  EXPECT_FALSE(GenerateDevices(0, 0x7F000002, devices, error));
  EXPECT_FALSE(GenerateDevices(1001, 0x7F000002, devices, error)) << "names would no longer fit";
}

TEST(CommandLine, ArgumentsAndTheirRefusals) {
  const struct {
    std::vector<std::string> args;
    bool ok;
    const char* reason;
  } rows[] = {
      {{"--count", "5", "--first", "127.3.4.2", "--log"}, true, ""},
      {{"--devices=/tmp/d.ini", "--firmware-dir", "/tmp/fw"}, true, ""},
      {{"--help"}, true, ""},
      {{}, false, "either --devices FILE or --count N"},
      {{"--devices", "a.ini", "--count", "2"}, false, "either --devices FILE or --count N"},
      {{"--count", "0"}, false, "positive number"},
      {{"--count", "2x"}, false, "positive number"},
      {{"--count", "2", "--first", "192.168.1.2"}, false, "not a 127.x address"},
      {{"--count", "2", "--first", "127.0.0"}, false, "needs an IPv4 address"},
      {{"--devices", "a.ini", "--first", "127.0.0.5"}, false, "--first goes with --count"},
      {{"--devices"}, false, "needs a value"},
      {{"--verbose"}, false, "unknown argument --verbose"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    Options options;
    std::string error;
    EXPECT_EQ(ParseCommandLine(row.args, options, error), row.ok) << error;
    if (!row.ok) {
      EXPECT_NE(error.find(row.reason), std::string::npos) << error;
    }
  }
  Options options;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--count", "5", "--first", "127.3.4.2", "--log"}, options, error));
  EXPECT_EQ(options.count, 5);
  EXPECT_EQ(options.first, 0x7F030402u);
  EXPECT_TRUE(options.log);
  ASSERT_TRUE(ParseCommandLine({"--devices=/tmp/d.ini", "--firmware-dir", "/tmp/fw"}, options, error));
  EXPECT_EQ(options.devicesFile, "/tmp/d.ini");
  EXPECT_EQ(options.firmwareDir, "/tmp/fw");
  EXPECT_FALSE(options.log);
}

}  // namespace
}  // namespace kxsim::test
