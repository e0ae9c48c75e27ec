#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "sim/test_bench.h"
#include "support/cli_runner.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

using test::CliRun;
using test::RunCli;

using namespace std::chrono_literals;


std::string MacText(const std::array<std::uint8_t, 6>& m) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

template <typename Predicate>
bool WaitUntil(Predicate done) {
  for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

kxsim::DeviceSettings OnePortDevice() {
  kxsim::DeviceSettings s;
  s.portCount = 1;
  s.extKind = 1;
  s.version = "V2.0";
  s.ipAllocType = 1;
  s.devIpGate = 0x7F000001;
  s.dnsServer1 = 0x08080808;
  s.reportServerIp = 0xC0A80105;
  s.password = "pw";
  s.ports.resize(1);
  s.ports[0].comBtv = 7;
  s.ports[0].comNetMode = 1;
  s.ports[0].comNetLive = 30;
  s.ports[0].comNetPort = 5001;
  s.ports[0].comNetServerIp = 0x0A000001;
  s.ports[0].comNetServerPort = 502;
  s.ports[0].comNetServerType = 1;
  const std::string host = "h\"q";
  std::copy(host.begin(), host.end(), s.ports[0].comNetSerhttp.begin());
  s.extGroups = {kxsim::ExtGroupState{1, 2, 4000, 0x0A000002, 4001}};
  return s;
}

class ParamsCliTest : public test::TempHome {};

TEST_F(ParamsCliTest, ReadJsonOfOneDeviceIsAnObject) {
  kxsim::TestBench bench(1, OnePortDevice());
  const std::string ip = IpToText(bench.AddressOf(0));
  const CliRun run = RunCli("read " + ip + " --json");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "{\"DevName\":\"KX-SIM-0\",\"DisplayName\":\"KX-SIM-0\",\"DevMac\":\"" +
                         MacText(bench[0].Running().mac) +
                         "\",\"DevVersion\":\"V2.0\",\"PortCount\":1,\"ExtKind\":1,\"CurrentIp\":\"" + ip +
                         "\",\"IpAllocType\":1,\"DevIp\":\"" + ip +
                         "\",\"DevIpMask\":\"255.255.255.0\",\"DevIpGate\":\"127.0.0.1\",\"DnsServer1\":\"8.8.8.8\","
                         "\"DnsServer2\":\"0.0.0.0\",\"ResEnable\":1,\"ReportServerIp\":\"192.168.1.5\","
                         "\"ReportServerPort\":9999,\"ReportServerTime\":1,\"ExtCount\":1,"
                         "\"Ports\":[{\"ComBtv\":7,\"ComDataLen\":8,\"ComStop\":0,\"ComCheck\":0,\"ComNetMode\":1,"
                         "\"ComNetLive\":30,\"ComNetPort\":5001,\"ComNetServerIp\":\"10.0.0.1\","
                         "\"ComNetServerPort\":502,\"ComNetServerType\":1,\"ComNetSerhttp\":\"h\\\"q\","
                         "\"ComNetMaxLink\":1}],"
                         "\"ExtGroups\":[{\"Used\":1,\"WorkType\":2,\"LocalPort\":4000,\"RemoteIp\":\"10.0.0.2\","
                         "\"RemotePort\":4001}]}\n");
  // The log goes to the error stream, unprefixed for a single device.
  const std::vector<std::string> log = Lines(run.err);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "开始读取设备参数……");
  EXPECT_EQ(log.back(), "成功读取所有设备参数");
  EXPECT_EQ(run.err.find("pw"), std::string::npos);
}

TEST_F(ParamsCliTest, ReadJsonOfSeveralDevicesIsAnArrayAndAFailureHidesNoOther) {
  kxsim::TestBench bench(3, OnePortDevice());
  std::vector<std::string> ips;
  for (int i = 0; i < bench.size(); ++i) ips.push_back(IpToText(bench.AddressOf(i)));
  const CliRun run = RunCli("read " + ips[0] + " " + ips[1] + " --json");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> out = Lines(run.out);
  ASSERT_EQ(out.size(), 4u) << run.out;
  EXPECT_EQ(out[0], "[");
  EXPECT_EQ(out[1].rfind("{\"DevName\":\"KX-SIM-0\"", 0), 0u);
  EXPECT_NE(out[1].find("\"CurrentIp\":\"" + ips[0] + "\""), std::string::npos);
  EXPECT_EQ(out[1].back(), ',');
  EXPECT_EQ(out[2].rfind("{\"DevName\":\"KX-SIM-1\"", 0), 0u);
  EXPECT_NE(out[2].find("\"CurrentIp\":\"" + ips[1] + "\""), std::string::npos);
  EXPECT_EQ(out[3], "]");
  for (const std::string& line : Lines(run.err)) {
    EXPECT_TRUE(line.rfind(ips[0] + ": ", 0) == 0 || line.rfind(ips[1] + ": ", 0) == 0) << line;
  }
  EXPECT_NE(run.err.find(ips[1] + ": 成功读取所有设备参数"), std::string::npos);

  bench[1].SetFault(0x84, kxsim::Fault{.lengthByte = 99});
  const CliRun partial = RunCli("read " + ips[0] + " " + ips[1] + " " + ips[2] + " --json");
  EXPECT_EQ(partial.exitCode, 1);
  const std::vector<std::string> left = Lines(partial.out);
  ASSERT_EQ(left.size(), 4u) << partial.out;
  EXPECT_NE(left[1].find("\"CurrentIp\":\"" + ips[0] + "\""), std::string::npos);
  EXPECT_NE(left[2].find("\"CurrentIp\":\"" + ips[2] + "\""), std::string::npos);
  EXPECT_NE(partial.err.find(ips[1] + ": 读取设备参数失败而终止"), std::string::npos);
}

TEST_F(ParamsCliTest, ReadWithoutJsonLogsAndListsOnStandardOutput) {
  kxsim::TestBench bench(2, OnePortDevice());
  const std::string a = IpToText(bench.AddressOf(0));
  const std::string b = IpToText(bench.AddressOf(1));
  const CliRun run = RunCli("read " + a + " " + b);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find(a + ": 成功读取所有设备参数\n"), std::string::npos);
  EXPECT_NE(run.out.find(b + ": Port1.ComNetPort: 5001\n"), std::string::npos);
  EXPECT_NE(run.out.find(a + ": ExtGroup1.RemoteIp: 10.0.0.2\n"), std::string::npos);
  const CliRun single = RunCli("read " + a);
  EXPECT_NE(single.out.find("\nDevIpGate: 127.0.0.1\n"), std::string::npos) << single.out;
}

TEST_F(ParamsCliTest, ExportThenWriteChangesTheDeviceAfterItsRestart) {
  kxsim::TestBench bench(1, OnePortDevice());
  const std::string ip = IpToText(bench.AddressOf(0));
  const std::string file = (Home() / "device.ini").string();
  const CliRun exported = RunCli("export " + ip + " " + file);
  ASSERT_EQ(exported.exitCode, 0) << exported.out << exported.err;
  EXPECT_EQ(IniFile::Load(file).Find("Com1Param", "ComNetPort"), "5001");

  ASSERT_TRUE(ProfileWriteString(file, "Com1Param", "ComNetPort", "6001"));
  ASSERT_TRUE(ProfileWriteString(file, "NetParam", "DnsServer1", "9.9.9.9"));
  const CliRun wrong = RunCli("write " + ip + " --from " + file, "nope\n");
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_NE(wrong.out.find("解锁设备失败"), std::string::npos) << wrong.out;
  EXPECT_EQ(wrong.out.find("开始保存配置"), std::string::npos);

  bench[0].ClearRequests();
  const CliRun run = RunCli("write " + ip + " --from " + file, "pw\n");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\n保存设置并重启 成功\n"), std::string::npos) << run.out;
  ASSERT_TRUE(WaitUntil([&] { return !bench[0].Restarting() && bench[0].Running().ports[0].comNetPort == 6001; }));
  EXPECT_EQ(bench[0].Running().dnsServer1, 0x09090909u);
  EXPECT_EQ(bench[0].Running().ports[0].comNetServerPort, 502);
  for (const auto& request : bench[0].Requests()) EXPECT_NE(request.at(1), 0x04) << "MAC written without --mac";

  bench[0].ClearRequests();
  const CliRun withMac = RunCli("write " + ip + " --mac --from " + file, "pw\n");
  EXPECT_EQ(withMac.exitCode, 0) << withMac.out;
  bool macSent = false;
  for (const auto& request : bench[0].Requests()) macSent = macSent || request.at(1) == 0x04;
  EXPECT_TRUE(macSent);
}

TEST_F(ParamsCliTest, BadUsageExitsTwo) {
  for (const char* args :
       {"read", "read --json", "read 300.1.1.1", "read 127.0.0.2 --frob", "export 127.0.0.2", "export nowhere file.ini",
        "write 127.0.0.2", "write --from x.ini", "write 127.0.0.2 127.0.0.3 --from x.ini", "write 127.0.0.2 --from"}) {
    EXPECT_EQ(RunCli(args).exitCode, 2) << args;
  }
  const CliRun missing = RunCli("write 127.0.0.2 --from " + (Home() / "absent.ini").string());
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("absent.ini"), std::string::npos);
}

}  // namespace
}  // namespace tavrel
