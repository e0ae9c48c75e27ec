#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "cli/cli_child.h"
#include "sim/test_bench.h"
#include "sim/wire.h"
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

TEST_F(ParamsCliTest, ReadJsonOfSeveralDevicesIsAnArrayWithAnEntryForEachAddress) {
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
  ASSERT_EQ(left.size(), 5u) << partial.out;
  EXPECT_EQ(left[1].rfind("{\"DevName\":\"KX-SIM-0\"", 0), 0u) << left[1];
  // The failed device keeps its place and names the command that failed, as its log line does.
  const std::string failedLine = ips[1] + ": 获取串口1网络参数 ";
  const auto logged = partial.err.find(failedLine);
  ASSERT_NE(logged, std::string::npos) << partial.err;
  const std::size_t reasonAt = logged + failedLine.size();
  const std::string reason = partial.err.substr(reasonAt, partial.err.find('\n', logged) - reasonAt);
  EXPECT_EQ(left[2], "{\"CurrentIp\":\"" + ips[1] + "\",\"Failed\":true,\"OperationName\":\"获取串口1网络参数\"," +
                         "\"ResultText\":\"" + reason + "\"},");
  EXPECT_EQ(left[3].rfind("{\"DevName\":\"KX-SIM-2\"", 0), 0u) << left[3];
  EXPECT_NE(partial.err.find(ips[1] + ": 读取设备参数失败而终止"), std::string::npos);
}

TEST_F(ParamsCliTest, ReadWithoutJsonListsOnStandardOutputAndLogsOnStandardError) {
  kxsim::TestBench bench(2, OnePortDevice());
  const std::string a = IpToText(bench.AddressOf(0));
  const std::string b = IpToText(bench.AddressOf(1));
  const CliRun run = RunCli("read " + a + " " + b);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.err.find(a + ": 成功读取所有设备参数\n"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find(b + ": Port1.ComNetPort: 5001\n"), std::string::npos);
  EXPECT_NE(run.out.find(a + ": ExtGroup1.RemoteIp: 10.0.0.2\n"), std::string::npos);
  EXPECT_EQ(run.out.find("成功"), std::string::npos) << "a log line among the results: " << run.out;
  const CliRun single = RunCli("read " + a);
  EXPECT_EQ(single.out.rfind("DevName: KX-SIM-0\n", 0), 0u) << single.out;
  EXPECT_NE(single.out.find("\nDevIpGate: 127.0.0.1\n"), std::string::npos) << single.out;
}

TEST_F(ParamsCliTest, ReadJsonNamesASilentAddressBesideALiveOne) {
  kxsim::TestBench bench(1, OnePortDevice());
  const std::string live = IpToText(bench.AddressOf(0));
  const std::string silent = IpToText(bench.SpareAddress(0));
  const std::string silentEntry =
      "{\"CurrentIp\":\"" + silent + "\",\"Failed\":true,\"OperationName\":\"搜索设备\",\"ResultText\":\"";
  const CliRun run = RunCli("read " + silent + " " + live + " --json");
  EXPECT_EQ(run.exitCode, 1);
  const std::vector<std::string> out = Lines(run.out);
  ASSERT_EQ(out.size(), 4u) << run.out;
  EXPECT_EQ(out[0], "[");
  EXPECT_EQ(out[1].rfind(silentEntry, 0), 0u) << out[1];
  EXPECT_NE(out[1].find("接收数据失败"), std::string::npos) << out[1];
  EXPECT_EQ(out[2].rfind("{\"DevName\":\"KX-SIM-0\"", 0), 0u) << out[2];
  EXPECT_NE(out[2].find("\"CurrentIp\":\"" + live + "\""), std::string::npos) << out[2];
  EXPECT_EQ(out[3], "]");
  EXPECT_NE(run.err.find(silent + ": 搜索设备 "), std::string::npos) << run.err;

  // With every device failed there is still a document: one object for one address.
  const CliRun alone = RunCli("read " + silent + " --json");
  EXPECT_EQ(alone.exitCode, 1);
  EXPECT_EQ(alone.out.rfind(silentEntry, 0), 0u) << alone.out;
  EXPECT_EQ(Lines(alone.out).size(), 1u) << alone.out;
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
  EXPECT_NE(wrong.err.find("解锁设备失败"), std::string::npos) << wrong.err;
  EXPECT_EQ(wrong.err.find("开始保存配置"), std::string::npos);

  bench[0].ClearRequests();
  const CliRun run = RunCli("write " + ip + " --from " + file, "pw\n");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("\n保存设置并重启 成功\n"), std::string::npos) << run.err;
  ASSERT_TRUE(WaitUntil([&] { return !bench[0].Restarting() && bench[0].Running().ports[0].comNetPort == 6001; }));
  EXPECT_EQ(bench[0].Running().dnsServer1, 0x09090909u);
  EXPECT_EQ(bench[0].Running().ports[0].comNetServerPort, 502);
  for (const auto& request : bench[0].Requests()) EXPECT_NE(request.at(1), 0x04) << "MAC written without --mac";
}

// A write run as a child process, so that it can be signalled while the device takes its time
// over the network parameters.
TEST_F(ParamsCliTest, SignalsDuringAWriteFirstExplainThenStopBeforeTheSave) {
  kxsim::TestBench bench(1, OnePortDevice());
  const std::string ip = IpToText(bench.AddressOf(0));
  const std::string file = (Home() / "device.ini").string();
  ASSERT_EQ(RunCli("export " + ip + " " + file).exitCode, 0);
  const auto password = Home() / "password";
  WriteBytes(password, "pw\n");
  const auto received = [&](std::uint8_t code) {
    int count = 0;
    for (const auto& request : bench[0].Requests()) count += request.at(1) == code ? 1 : 0;
    return count;
  };
  for (const int signals : {1, 2}) {
    SCOPED_TRACE(signals);
    bench[0].ClearRequests();
    bench[0].SetFault(kxsim::wire::kSetNetParams, kxsim::Fault{.delayMs = 600});
    test::ChildProcess write(TAVREL_CLI_PATH, {"write", ip, "--from", file}, Home(), test::ChildProcess::Output::kFiles,
                             password.string());
    ASSERT_TRUE(write.Started());
    ASSERT_TRUE(WaitUntil([&] { return received(kxsim::wire::kSetNetParams) > 0; }));
    for (int i = 0; i < signals; ++i) {
      write.Signal(SIGINT);
      std::this_thread::sleep_for(100ms);
    }
    const auto status = write.Wait(10s);
    ASSERT_TRUE(status) << write.Err();
    const std::string err = write.Err();
    EXPECT_NE(err.find("the configuration is written but not saved"), std::string::npos) << err;
    if (signals == 1) {
      EXPECT_EQ(test::ExitCode(status), 0) << err;
      EXPECT_EQ(received(kxsim::wire::kSaveAndRestart), 1);
      ASSERT_TRUE(WaitUntil([&] { return !bench[0].Restarting(); }));
    } else {
      EXPECT_EQ(test::ExitCode(status), 1) << err;
      EXPECT_NE(err.find("stopped on request"), std::string::npos) << err;
      EXPECT_EQ(bench[0].Requests().back().at(1), kxsim::wire::kSetNetParams) << "nothing after the stop";
      EXPECT_EQ(received(kxsim::wire::kSaveAndRestart), 0);
    }
  }
}

TEST_F(ParamsCliTest, ExportOntoAFileOverTheSizeCapFailsAndKeepsIt) {
  kxsim::TestBench bench(1, OnePortDevice());
  const auto file = Home() / "huge.ini";
  std::string big(kMaxProfileBytes + 6 * 1024 * 1024, 'x');
  WriteBytes(file, big);
  const CliRun run = RunCli("export " + IpToText(bench.AddressOf(0)) + " " + file.string());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("is larger than a parameter file can be (64 MB); it was left as it is"), std::string::npos)
      << run.err;
  EXPECT_TRUE(ReadBytes(file) == big) << "the file changed";
}

bool ChangesSent(const kxsim::Device& device) {
  for (const auto& request : device.Requests()) {
    const std::uint8_t code = request.at(1);
    if ((code >= kxsim::wire::kUnlock && code <= kxsim::wire::kSetComNetComm) || code == kxsim::wire::kSetExtParams) {
      return true;
    }
  }
  return false;
}

TEST_F(ParamsCliTest, MacGivenOnTheCommandLineIsWritten) {
  kxsim::TestBench bench(1, OnePortDevice());
  const std::string ip = IpToText(bench.AddressOf(0));
  const std::string file = (Home() / "device.ini").string();
  ASSERT_EQ(RunCli("export " + ip + " " + file).exitCode, 0);
  const struct {
    const char* text;
    std::array<std::uint8_t, 6> mac;
  } cases[] = {{"00-1A-2B-3C-4D-5E", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
               {"02:ab:cd:ef:01:23", {0x02, 0xAB, 0xCD, 0xEF, 0x01, 0x23}}};
  for (const auto& c : cases) {
    const CliRun run = RunCli("write " + ip + " --from " + file + " --mac " + c.text, "pw\n");
    EXPECT_EQ(run.exitCode, 0) << c.text << run.err;
    EXPECT_TRUE(WaitUntil([&] { return !bench[0].Restarting() && bench[0].Running().mac == c.mac; }))
        << c.text << ": " << MacText(bench[0].Running().mac);
  }
}

TEST_F(ParamsCliTest, FaultyFileIsRefusedBeforeAnythingIsUnlocked) {
  kxsim::DeviceSettings twoPorts = OnePortDevice();
  twoPorts.portCount = 2;
  twoPorts.ports.resize(2);
  twoPorts.ports[1].comNetMode = 2;
  kxsim::TestBench bench(2, twoPorts);
  const std::string ip = IpToText(bench.AddressOf(0));
  const std::string file = (Home() / "device.ini").string();
  ASSERT_EQ(RunCli("export " + ip + " " + file).exitCode, 0);
  const std::string good = ReadBytes(file);

  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> edits;  // Section/Key, value
    bool dropSecondPort;
    std::vector<std::string> named;
  } cases[] = {
      {"values out of range",
       {{"Com1Param/ComNetLive", "0"}, {"NetParam/DevIp", "10.0.0.256"}},
       false,
       {"NetParam/DevIp (not an address)", "Com1Param/ComNetLive (out of range)"}},
      // A keep-alive of 0 is fine on the UDP port 2.
      {"udp keep-alive",
       {{"Com2Param/ComNetLive", "0"}, {"Com2Param/ComDataLen", "9"}},
       false,
       {"Com2Param/ComDataLen (out of range)"}},
      {"a file of a one-port device", {}, true, {"Com2Param/ComBtv (missing)", "Com2Param/ComNetServerPort (missing)"}},
  };
  for (const auto& c : cases) {
    WriteBytes(file, c.dropSecondPort ? good.substr(0, good.find("[Com2Param]")) : good);
    for (const auto& [key, value] : c.edits) {
      ASSERT_TRUE(ProfileWriteString(file, key.substr(0, key.find('/')), key.substr(key.find('/') + 1), value));
    }
    for (const char* mode : {"", " --dry-run"}) {
      bench[0].ClearRequests();
      const CliRun run = RunCli("write " + ip + " --from " + file + mode, "pw\n");
      EXPECT_EQ(run.exitCode, 2) << c.what << mode << run.err;
      for (const std::string& key : c.named) EXPECT_NE(run.err.find("  " + key + "\n"), std::string::npos) << key;
      EXPECT_NE(run.err.find("未向设备写入任何参数"), std::string::npos) << run.err;
      EXPECT_FALSE(bench[0].Requests().empty()) << "the device is read for its port count";
      EXPECT_FALSE(ChangesSent(bench[0])) << c.what << mode;
      EXPECT_EQ(run.out, "") << c.what << mode;
    }
  }
  // One line per problem: the first case names exactly its two keys.
  WriteBytes(file, good);
  ASSERT_TRUE(ProfileWriteString(file, "Com1Param", "ComNetLive", "0"));
  const CliRun one = RunCli("write " + ip + " --from " + file, "pw\n");
  const std::vector<std::string> lines = Lines(one.err);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "  Com1Param/ComNetLive (out of range)");
  EXPECT_EQ(lines[lines.size() - 2].rfind("参数文件中有1个参数", 0), 0u) << lines[lines.size() - 2];
}

TEST_F(ParamsCliTest, DryRunPrintsWhatTheFileWouldChangeAndSendsNoWrite) {
  kxsim::TestBench bench(1, OnePortDevice());
  const std::string ip = IpToText(bench.AddressOf(0));
  const std::string file = (Home() / "device.ini").string();
  ASSERT_EQ(RunCli("export " + ip + " " + file).exitCode, 0);
  const kxsim::DeviceSettings before = bench[0].Running();

  const CliRun same = RunCli("write " + ip + " --from " + file + " --dry-run");
  EXPECT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(same.out, "") << "a file of the device itself changes nothing";

  const std::string moved = IpToText(bench.SpareAddress(0));
  ASSERT_TRUE(ProfileWriteString(file, "NetParam", "DevIp", moved));
  ASSERT_TRUE(ProfileWriteString(file, "Com1Param", "ComNetPort", "6001"));
  ASSERT_TRUE(ProfileWriteString(file, "Com1Param", "ComNetSerhttp", "new.example"));
  bench[0].ClearRequests();
  // No password on standard input: a dry run never asks for one.
  const CliRun run = RunCli("write --dry-run " + ip + " --from " + file + " --mac 00-1a-2b-3c-4d-5e");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "NetParam/DevIp: " + ip + " → " + moved +
                         "\nCom1Param/ComNetPort: 5001 → 6001\nCom1Param/ComNetSerhttp: h\"q → new.example\n"
                         "DevMac: " +
                         MacText(before.mac) + " → 00-1A-2B-3C-4D-5E\n");
  EXPECT_FALSE(bench[0].Requests().empty());
  EXPECT_FALSE(ChangesSent(bench[0]));
  EXPECT_EQ(bench[0].Running(), before);
  EXPECT_EQ(run.err.find("Password"), std::string::npos);
}

TEST_F(ParamsCliTest, BadMacOrMacForSeveralDevicesSendsNothing) {
  kxsim::TestBench bench(2, OnePortDevice());
  const std::string a = IpToText(bench.AddressOf(0));
  const std::string b = IpToText(bench.AddressOf(1));
  const std::string file = (Home() / "device.ini").string();
  ASSERT_EQ(RunCli("export " + a + " " + file).exitCode, 0);
  bench[0].ClearRequests();
  const std::string write = "write " + a + " --from " + file;
  for (const std::string& args :
       {write + " --mac", write + " --mac 00-1A-2B-3C-4D", write + " --mac 00-1A-2B-3C-4D-5G",
        write + " --mac 00-1A:2B-3C-4D-5E", write + " --mac 001A2B3C4D5E", write + " --mac 00-1A-2B-3C-4D-5E-6F",
        write + " --mac 0-1A-2B-3C-4D-5E", write + " --mac 00-1A-2B-3C-4D-5E --mac 00-1A-2B-3C-4D-5F",
        "write " + a + " --mac --from " + file, "write " + a + " " + b + " --from " + file + " --mac 00-1A-2B-3C-4D-5E",
        "write " + a + " " + b + " --from " + file + " --mac 00-1A-2B-3C-4D-5E --dry-run"}) {
    const CliRun run = RunCli(args, "pw\n");
    EXPECT_EQ(run.exitCode, 2) << args;
    EXPECT_NE(run.err.find("usage: tavrel-cli write IP... --from FILE [--keep-address]"), std::string::npos) << args;
  }
  EXPECT_TRUE(bench[0].Requests().empty());
  EXPECT_TRUE(bench[1].Requests().empty());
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
