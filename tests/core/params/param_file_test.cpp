#include "params/param_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <tuple>

#include "base/ini_file.h"
#include "support/temp_home.h"

namespace tavrel::test {
namespace {

using Getter = std::function<std::uint32_t(const DeviceRecord&)>;

void SetName(DeviceRecord& r, std::string_view deviceBytes) {
  r.DevName.fill(0);
  std::memcpy(r.DevName.data(), deviceBytes.data(), std::min(deviceBytes.size(), r.DevName.size()));
}

void SetServerName(PortParams& p, std::string_view deviceBytes) {
  p.ComNetSerhttp.fill(0);
  std::memcpy(p.ComNetSerhttp.data(), deviceBytes.data(), deviceBytes.size());
}

std::string ServerName(const PortParams& p) { return reinterpret_cast<const char*>(p.ComNetSerhttp.data()); }

auto PortValues(const PortParams& p) {
  return std::tie(p.ComBtv, p.ComDataLen, p.ComStop, p.ComCheck, p.ComNetMode, p.ComNetLive, p.ComNetPort,
                  p.ComNetServerIp, p.ComNetServerPort, p.ComNetServerType, p.ComNetSerhttp, p.ComNetMaxLink);
}

// A two-port device with a GBK name and values past the signed ranges of their fields.
DeviceRecordPtr TwoPortDevice() {
  auto record = std::make_shared<DeviceRecord>(0x7F000002);
  DeviceRecord& r = *record;
  SetName(r, "KX\xC9\xE8\xB1\xB8");  // "KX设备"
  r.PortCount = 2;
  r.Ports.resize(2);
  r.DevMac = {1, 2, 3, 4, 5, 6};
  r.ResEnable = 1;
  r.IpAllocType = 1;
  r.DevIp = 0xC0A80114;
  r.DevIpMask = 0xFFFFFF00;
  r.DevIpGate = 0xC0A80101;
  r.DnsServer1 = 0x08080808;
  r.DnsServer2 = 0;
  r.ReportServerIp = 0xC0A80105;
  r.ReportServerPort = 9999;
  r.ReportServerTime = 200;
  r.Ports[0] = PortParams{7, 8, 1, 2, 1, 30, 60000, 0x0A000001, 502, 1, {}, 1, 0};
  SetServerName(r.Ports[0], "host.example");
  r.Ports[1] = PortParams{3, 7, 0, 0, 2, 1, 4001, 0, 0, 0, {}, 1, 0};
  return record;
}

class ParamFileTest : public TempHome {
 protected:
  std::filesystem::path File() const { return Home() / "params.ini"; }
};

TEST_F(ParamFileTest, ExportWritesEverySectionAndKeyInOrder) {
  ASSERT_TRUE(ExportParams(*TwoPortDevice(), File()));
  EXPECT_EQ(ReadBytes(File()),
            "[CommnParam]\r\ninit=yes\r\n"
            "[BasicParam]\r\nDevName=KX设备\r\nResEnable=1\r\n"
            "[NetParam]\r\nIpAllocType=1\r\nDevIp=192.168.1.20\r\nDevIpMask=255.255.255.0\r\n"
            "DevIpGate=192.168.1.1\r\nDnsServer1=8.8.8.8\r\nDnsServer2=0.0.0.0\r\nReportServerIp=192.168.1.5\r\n"
            "ReportServerPort=9999\r\nReportServerTime=200\r\n"
            "[Com1Param]\r\nComBtv=7\r\nComDataLen=8\r\nComStop=1\r\nComCheck=2\r\nComNetMode=1\r\nComNetLive=30\r\n"
            "ComNetMaxLink=1\r\nComNetPort=60000\r\nComNetServerType=1\r\nComNetSerhttp=host.example\r\n"
            "ComNetServerIp=10.0.0.1\r\nComNetServerPort=502\r\n"
            "[Com2Param]\r\nComBtv=3\r\nComDataLen=7\r\nComStop=0\r\nComCheck=0\r\nComNetMode=2\r\nComNetLive=1\r\n"
            "ComNetMaxLink=1\r\nComNetPort=4001\r\nComNetServerType=0\r\nComNetSerhttp=\r\n"
            "ComNetServerIp=0.0.0.0\r\nComNetServerPort=0\r\n");
}

TEST_F(ParamFileTest, ImportIntoALargerDeviceZeroesThePortsTheFileLacks) {
  const DeviceRecordPtr sourceRecord = TwoPortDevice();
  const DeviceRecord& source = *sourceRecord;
  ASSERT_TRUE(ExportParams(source, File()));

  DeviceRecord target(0x7F000003);
  SetName(target, "KX-KEEP");
  target.PortCount = 4;
  target.Ports.assign(4, PortParams{5, 8, 1, 1, 1, 9, 80, 0x01020304, 81, 1, {}, 2, 3});
  for (PortParams& p : target.Ports) SetServerName(p, "old.name");
  target.DevMac = {9, 9, 9, 9, 9, 9};
  target.SetUnlockPassword("secret");
  target.ExtGroups = {ExtGroup{1, 1, 10, 0x0A000002, 11}};
  ASSERT_TRUE(ImportParams(target, File()));

  EXPECT_EQ(target.NameText(), "KX-KEEP");  // the name is never imported
  EXPECT_EQ(target.DevMac, (std::array<std::uint8_t, 6>{9, 9, 9, 9, 9, 9}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.UnlockPwd.data())), "secret");
  EXPECT_EQ(target.ExtCount(), 1);
  EXPECT_EQ(std::tie(target.ResEnable, target.IpAllocType, target.DevIp, target.DevIpMask, target.DevIpGate,
                     target.DnsServer1, target.DnsServer2, target.ReportServerIp, target.ReportServerPort,
                     target.ReportServerTime),
            std::tie(source.ResEnable, source.IpAllocType, source.DevIp, source.DevIpMask, source.DevIpGate,
                     source.DnsServer1, source.DnsServer2, source.ReportServerIp, source.ReportServerPort,
                     source.ReportServerTime));
  EXPECT_EQ(PortValues(target.Ports[0]), PortValues(source.Ports[0]));
  EXPECT_EQ(PortValues(target.Ports[1]), PortValues(source.Ports[1]));
  const PortParams zeroed{0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFF, 0, 0, {}, 0, 0};
  for (int i : {2, 3}) {
    EXPECT_EQ(PortValues(target.Ports[i]), PortValues(zeroed)) << "port " << i + 1;
    EXPECT_EQ(target.Ports[i].VirtualComIndex, 3);  // local to the program, not in the file
  }
}

struct ValueCase {
  const char* name;
  const char* section;
  const char* key;
  const char* text;
  Getter field;
  std::uint32_t expected;
};

void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.name; }

class ImportValueTest : public ParamFileTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ImportValueTest, ConvertsTheText) {
  const ValueCase& c = GetParam();
  const DeviceRecordPtr recordPtr = TwoPortDevice();
  DeviceRecord& record = *recordPtr;
  ASSERT_TRUE(ExportParams(record, File()));
  ASSERT_TRUE(ProfileWriteString(File(), c.section, c.key, c.text));
  ASSERT_TRUE(ImportParams(record, File()));
  EXPECT_EQ(c.field(record), c.expected);
}

const Getter kComBtv = [](const DeviceRecord& r) { return r.Ports[0].ComBtv; };
const Getter kReportPort = [](const DeviceRecord& r) { return r.ReportServerPort; };
const Getter kComNetServerPort = [](const DeviceRecord& r) { return r.Ports[1].ComNetServerPort; };

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportValueTest,
    ::testing::Values(ValueCase{"baud_rate_is_not_an_index", "Com1Param", "ComBtv", "9600", kComBtv, 128},
                      ValueCase{"port_cut_to_16_bits", "NetParam", "ReportServerPort", "70000", kReportPort, 4464},
                      ValueCase{"negative_wraps", "BasicParam", "ResEnable", "-1",
                                [](const DeviceRecord& r) { return r.ResEnable; }, 255},
                      ValueCase{"sign_then_digits_then_text", "Com1Param", "ComNetPort", "+80 tcp",
                                [](const DeviceRecord& r) { return r.Ports[0].ComNetPort; }, 80},
                      ValueCase{"not_a_number", "NetParam", "ReportServerTime", "abc",
                                [](const DeviceRecord& r) { return r.ReportServerTime; }, 0},
                      ValueCase{"empty_number", "Com2Param", "ComNetLive", "",
                                [](const DeviceRecord& r) { return r.Ports[1].ComNetLive; }, 0},
                      ValueCase{"quotes_dropped", "NetParam", "IpAllocType", "\"0\"",
                                [](const DeviceRecord& r) { return r.IpAllocType; }, 0},
                      ValueCase{"only_19_characters_count", "Com2Param", "ComNetServerPort", "0000000000000000000123",
                                kComNetServerPort, 0},
                      ValueCase{"overflow_stops_at_the_int_limit", "Com2Param", "ComNetServerPort", "99999999999",
                                kComNetServerPort, 0xFFFF},
                      ValueCase{"address", "NetParam", "DevIp", "10.1.2.3",
                                [](const DeviceRecord& r) { return r.DevIp; }, 0x0A010203},
                      ValueCase{"two_part_address", "NetParam", "DevIpGate", "10.258",
                                [](const DeviceRecord& r) { return r.DevIpGate; }, 0x0A000102},
                      ValueCase{"unparsable_address", "NetParam", "DnsServer1", "8.8.8.x",
                                [](const DeviceRecord& r) { return r.DnsServer1; }, 0xFFFFFFFF},
                      ValueCase{"octet_out_of_range", "NetParam", "ReportServerIp", "256.1.1.1",
                                [](const DeviceRecord& r) { return r.ReportServerIp; }, 0xFFFFFFFF},
                      ValueCase{"empty_address", "Com1Param", "ComNetServerIp", "",
                                [](const DeviceRecord& r) { return r.Ports[0].ComNetServerIp; }, 0xFFFFFFFF}),
    [](const auto& info) { return std::string(info.param.name); });

struct ServerNameCase {
  const char* name;
  std::string text;
  std::string deviceBytes;
};

void PrintTo(const ServerNameCase& c, std::ostream* out) { *out << c.name; }

class ImportServerNameTest : public ParamFileTest, public ::testing::WithParamInterface<ServerNameCase> {};

TEST_P(ImportServerNameTest, KeepsAtMostThirtyDeviceBytes) {
  const DeviceRecordPtr recordPtr = TwoPortDevice();
  DeviceRecord& record = *recordPtr;
  ASSERT_TRUE(ExportParams(record, File()));
  ASSERT_TRUE(ProfileWriteString(File(), "Com1Param", "ComNetSerhttp", GetParam().text));
  ASSERT_TRUE(ImportParams(record, File()));
  EXPECT_EQ(ServerName(record.Ports[0]), GetParam().deviceBytes);
  EXPECT_EQ(record.Ports[0].ComNetSerhttp[30], 0);
}

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportServerNameTest,
    ::testing::Values(ServerNameCase{"short", "a.example", "a.example"},
                      ServerNameCase{"29_of_40_characters", std::string(40, 'a'), std::string(29, 'a')},
                      // "名" is two GBK bytes: 15 of them fill the field exactly.
                      ServerNameCase{"double_byte_characters", Repeat("名", 20), Repeat("\xC3\xFB", 15)},
                      // One byte short of a whole character: the half character is left out.
                      ServerNameCase{"no_half_character", "a" + Repeat("名", 20), "a" + Repeat("\xC3\xFB", 14)},
                      ServerNameCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParamFileTest, ExportKeepsWhatTheFileHeldBesidesAndReplacesInPlace) {
  WriteBytes(File(),
             "; site notes\r\n"
             "[BasicParam]\r\nDevName=Old\r\nOwner=lab\r\n"
             "[Com5Param]\r\nComBtv=3\r\nComNetPort=9000\r\n");
  ASSERT_TRUE(ExportParams(*TwoPortDevice(), File()));

  const std::string bytes = ReadBytes(File());
  EXPECT_EQ(bytes.rfind("; site notes\r\n[BasicParam]\r\nDevName=KX设备\r\nOwner=lab\r\nResEnable=1\r\n", 0), 0u)
      << bytes;
  const IniFile file = IniFile::Load(File());
  EXPECT_EQ(file.Find("Com5Param", "ComBtv"), "3");
  EXPECT_EQ(file.Find("Com5Param", "ComNetPort"), "9000");
  EXPECT_EQ(file.Find("Com2Param", "ComNetPort"), "4001");
  EXPECT_EQ(file.Find("CommnParam", "init"), "yes");
  EXPECT_EQ(bytes.find("DevName=Old"), std::string::npos);
}

TEST_F(ParamFileTest, ThousandCharacterValuesImportWithoutHarm) {
  std::string text;
  for (const char* section : {"CommnParam", "BasicParam", "NetParam", "Com1Param", "Com2Param"}) {
    text += std::string("[") + section + "]\n";
    for (const char* key : {"init", "DevName", "ResEnable", "ReportServerPort", "ComNetLive", "ComNetPort"}) {
      text += std::string(key) + "=" + std::string(1000, '9') + "\n";
    }
    for (const char* key : {"DevIp", "DevIpMask", "DnsServer2", "ComNetServerIp"}) {
      text += std::string(key) + "=" + std::string(1000, '1') + "\n";
    }
    text += "ComNetSerhttp=" + std::string(1000, 'x') + "\n";
  }
  WriteBytes(File(), text);
  const DeviceRecordPtr recordPtr = TwoPortDevice();
  DeviceRecord& record = *recordPtr;
  ASSERT_TRUE(ImportParams(record, File()));

  EXPECT_EQ(record.NameText(), "KX设备");
  EXPECT_EQ(record.ResEnable, 0xFF);  // the int limit, cut to 8 bits
  EXPECT_EQ(record.ReportServerPort, 0xFFFF);
  EXPECT_EQ(record.DevIp, 0xFFFFFFFFu);
  EXPECT_EQ(record.DnsServer2, 0xFFFFFFFFu);
  for (const PortParams& p : record.Ports) {
    EXPECT_EQ(p.ComNetLive, 0xFF);
    EXPECT_EQ(p.ComNetPort, 0xFFFF);
    EXPECT_EQ(p.ComNetServerIp, 0xFFFFFFFFu);
    EXPECT_EQ(ServerName(p), std::string(29, 'x'));
  }
  EXPECT_TRUE(ExportParams(record, File()));
  EXPECT_EQ(IniFile::Load(File()).Find("Com1Param", "ComNetSerhttp"), std::string(29, 'x'));
}

TEST_F(ParamFileTest, EmptyFileGivesZerosAndMissingFileChangesNothing) {
  const DeviceRecordPtr recordPtr = TwoPortDevice();
  DeviceRecord& record = *recordPtr;
  EXPECT_FALSE(ImportParams(record, Home() / "absent.ini"));
  EXPECT_EQ(record.DevIp, 0xC0A80114u);
  EXPECT_EQ(record.Ports[0].ComBtv, 7);

  WriteBytes(File(), "");
  ASSERT_TRUE(ImportParams(record, File()));
  EXPECT_EQ(record.DevIp, 0xFFFFFFFFu);
  EXPECT_EQ(record.ReportServerTime, 0);
  EXPECT_EQ(record.Ports[0].ComBtv, 0);
  EXPECT_EQ(record.Ports[1].ComNetServerIp, 0xFFFFFFFFu);
  EXPECT_EQ(ServerName(record.Ports[0]), "");
}

TEST_F(ParamFileTest, LineBreaksInDeviceTextsStayOnTheirLine) {
  const DeviceRecordPtr recordPtr = TwoPortDevice();
  DeviceRecord& record = *recordPtr;
  SetName(record, "KX\r\n[Com1");
  SetServerName(record.Ports[0], "a\nComNetServerIp=1.2.3.4");
  ASSERT_TRUE(ExportParams(record, File()));
  const IniFile file = IniFile::Load(File());
  EXPECT_EQ(file.Find("BasicParam", "DevName"), "KX  [Com1");
  EXPECT_EQ(file.Find("Com1Param", "ComNetSerhttp"), "a ComNetServerIp=1.2.3.4");
  ASSERT_TRUE(ImportParams(record, File()));
  EXPECT_EQ(record.Ports[0].ComNetServerIp, 0x0A000001u);
}

// A file too large to be read whole would lose every line the export does not name.
TEST_F(ParamFileTest, ExportOntoAFileOverTheSizeCapLeavesItByteForByte) {
  std::string big = "[CommnParam]\ninit=yes\n";
  big.resize(kMaxProfileBytes + 1, 'x');
  WriteBytes(File(), big);
  ExportError error = ExportError::None;
  EXPECT_FALSE(ExportParams(*TwoPortDevice(), File(), &error));
  EXPECT_EQ(error, ExportError::ExistingTooBig);
  EXPECT_TRUE(ReadBytes(File()) == big) << "the file changed";
}

TEST_F(ParamFileTest, ExportIntoAMissingFolderFails) {
  EXPECT_FALSE(ExportParams(*TwoPortDevice(), Home() / "no-such-folder" / "params.ini"));
  EXPECT_FALSE(std::filesystem::exists(Home() / "no-such-folder"));
}

}  // namespace
}  // namespace tavrel::test
