/*
 * Runs the listen and vcom commands of the command-line program against UDP probes and simulated
 * devices, and checks their exit codes, both output streams and the file vcom writes. CliProcess
 * starts the program in the background and gathers its output in a thread, so a test can wait for
 * a line, send reports and then wait for the end. Where no such steps are needed, the fixture's
 * RunCli does it all in one call. A datagram sent before the port is open is lost, so tests that
 * send their own reports wait for the begin line first.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "base/paths.h"
#include "protocol/tq_socket.h"
#include "sim/test_bench.h"
#include "sim/udp_probe.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

using kxsim::test::Bytes;
using kxsim::test::kLocalHost;
using kxsim::test::UdpProbe;
using std::chrono::milliseconds;

const std::string kBeginLine = "开始监听IP报告";
const std::string kExitLine = "IP报告监听线程退出";

// The reports built here carry no IP address; a row's IP is the one its datagram came from, so
// each sender needs a different one.
constexpr std::uint32_t kSenderA = 0x7F3C0102;  // 127.60.1.2
constexpr std::uint32_t kSenderB = 0x7F3C0103;
constexpr std::uint32_t kSenderC = 0x7F3C0104;

// tavrel-cli running in the background; its standard output is collected as it comes.
class CliProcess {
 public:
  CliProcess(const std::string& args, const std::filesystem::path& errFile) : errFile_(errFile) {
    // popen catches standard output alone, so the error stream goes to a file that Err can read
    // during the run.
    const std::string command = std::string(TAVREL_CLI_PATH) + " " + args + " </dev/null 2>" + errFile.string();
    pipe_ = ::popen(command.c_str(), "r");
    // Started in the body because mutex_ and out_ are declared after reader_ and would not exist
    // yet in the initialiser list.
    reader_ = std::thread([this] {
      // read(), not fread(): a line must show as soon as it is written, not when a buffer fills.
      char buffer[512];
      ssize_t n = 0;
      // read gives 0 once the program has closed its output, which ends the thread; a pipe that
      // could not be opened ends it at once.
      while (pipe_ != nullptr && (n = ::read(::fileno(pipe_), buffer, sizeof buffer)) > 0) {
        const std::lock_guard lock(mutex_);
        out_.append(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  // Destroying a thread that is still joinable would terminate the test program, so the destructor
  // waits too, even after a failed ASSERT.
  ~CliProcess() { Wait(); }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  std::string Out() const {
    const std::lock_guard lock(mutex_);
    return out_;
  }
  std::string Err() const { return test::TempHome::ReadBytes(errFile_); }
  bool Ended() const { return ended_; }

  // Waits for the output, or the error stream, to hold `text`.
  bool WaitFor(const std::string& text, bool inErr, milliseconds timeout = milliseconds(3000)) const {
    // Searches all the text so far, so a line split over two reads is found once its second part
    // arrives.
    return kxsim::test::WaitUntil([&] { return (inErr ? Err() : Out()).find(text) != std::string::npos; }, timeout);
  }

  int Wait() {
    // The thread must finish before pclose, which would close the stream it is reading from.
    if (reader_.joinable()) reader_.join();
    if (pipe_ != nullptr) {
      const int status = ::pclose(pipe_);
      pipe_ = nullptr;
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      ended_ = true;
    }
    return exitCode_;
  }

 private:
  std::filesystem::path errFile_;
  FILE* pipe_ = nullptr;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::string out_;
  std::atomic<bool> ended_{false};
  int exitCode_ = -1;
};

std::uint16_t FreePort() {
  TqSocket probe(0, 6444, 0);
  return probe.Open() ? probe.BoundPort() : 0;
}

// Builds a 26-byte report: ten leading bytes that end in the MAC and 0x01, ten for the name, six
// for the version. With macTail 0xA1 the six bytes from 0x02 on are listed as 02-4B-00-00-00-A1.
Bytes Report(const std::string& name, std::uint8_t macTail) {
  Bytes bytes{0xFF, 0x79, 0x17, 0x02, 0x4B, 0x00, 0x00, 0x00, macTail, 0x01};
  // A shorter name is filled up with zeros and a longer one is cut; KX-RENAMED has exactly ten
  // characters and fills the field.
  for (std::size_t i = 0; i < 10; ++i) bytes.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
  // The explicit length 6 keeps the two zeros, where a plain conversion would stop at the first.
  for (const char c : std::string("V3.2\0\0", 6)) bytes.push_back(static_cast<std::uint8_t>(c));
  return bytes;
}

std::string Json(const std::string& ip, const std::string& name, const std::string& mac, int count) {
  return "{\"CurrentIp\":\"" + ip + "\",\"DisplayName\":\"" + name + "\",\"DevName\":\"" + name + "\",\"DevMac\":\"" +
         mac + "\",\"DevVersion\":\"V3.2\",\"PortCount\":1,\"ExtKind\":0,\"Count\":" + std::to_string(count) + "}";
}

// Drops carriage returns and blank lines, so a comparison covers the entries and their order, not
// the layout of the file.
std::vector<std::string> Entries(const std::filesystem::path& path) {
  std::istringstream in(test::TempHome::ReadBytes(path));
  std::vector<std::string> entries;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) entries.push_back(line);
  }
  return entries;
}

class ToolsCliTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    port_ = FreePort();
    ASSERT_NE(port_, 0);
  }

  std::filesystem::path ErrFile() const { return Home() / "stderr.txt"; }

  // A run to its end: exit code, standard output, error stream.
  struct Run {
    int exitCode;
    std::string out;
    std::string err;
  };
  Run RunCli(const std::string& args) {
    CliProcess process(args, ErrFile());
    const int code = process.Wait();
    return {code, process.Out(), process.Err()};
  }

  // Three reports from A (the last with a new name), one from B, two datagrams that are no reports.
  void SendMixedReports() const {
    const UdpProbe a(kSenderA);
    a.Send(kLocalHost, Report("KX-A", 0xA1), port_);
    a.Send(kLocalHost, Report("KX-A", 0xA1), port_);
    a.Send(kLocalHost, Report("KX-RENAMED", 0xEE), port_);
    Bytes wrongLength = Report("KX-C", 0xC3);
    // The third byte, 0x17 or 23, equals the count of bytes after it in a 26-byte report; 0x16 no
    // longer fits.
    wrongLength[2] = 0x16;
    Bytes tooLong = Report("KX-C", 0xC3);
    tooLong.resize(29, 0);
    const UdpProbe c(kSenderC);
    c.Send(kLocalHost, wrongLength, port_);
    c.Send(kLocalHost, tooLong, port_);
    // B's report goes last: had either of C's been accepted, C would hold row 2 and B row 3.
    UdpProbe(kSenderB).Send(kLocalHost, Report("KX-B", 0xB2), port_);
  }

  std::uint16_t port_ = 0;
};

TEST_F(ToolsCliTest, ListenJsonGivesOneArrayOfRowsWithTheirCounts) {
  CliProcess process("listen --port " + std::to_string(port_) + " --seconds 2 --json", ErrFile());
  ASSERT_TRUE(process.WaitFor(kBeginLine, true)) << process.Err();
  SendMixedReports();
  ASSERT_EQ(process.Wait(), 0) << process.Err();
  // A keeps the name and MAC of its first report although the third carried others, and that
  // report still counts: rows are matched by sender address.
  EXPECT_EQ(process.Out(), "[\n" + Json("127.60.1.2", "KX-A", "02-4B-00-00-00-A1", 3) + ",\n" +
                               Json("127.60.1.3", "KX-B", "02-4B-00-00-00-B2", 1) + "\n]\n");
  const std::string err = process.Err();
  // With --json the running lines move to the error stream, which leaves standard output a single
  // JSON array.
  EXPECT_NE(err.find("1\tKX-A\t127.60.1.2\t02-4B-00-00-00-A1\tV3.2\n"), std::string::npos) << err;
  EXPECT_LT(err.find(kBeginLine), err.find(kExitLine)) << err;
}

TEST_F(ToolsCliTest, ListenPrintsEachNewDeviceAsItReportsThenTheTable) {
  CliProcess process("listen --port " + std::to_string(port_) + " --seconds 3", ErrFile());
  ASSERT_TRUE(process.WaitFor(kBeginLine, true)) << process.Err();
  SendMixedReports();
  ASSERT_TRUE(process.WaitFor("2\tKX-B", false)) << process.Out();
  EXPECT_FALSE(process.Ended()) << "the line comes while listening, not at the end";
  ASSERT_EQ(process.Wait(), 0) << process.Err();
  // The running lines have no count, since a device gets one line at its first report; the table
  // after the blank line repeats them with the totals.
  EXPECT_EQ(process.Out(),
            "1\tKX-A\t127.60.1.2\t02-4B-00-00-00-A1\tV3.2\n"
            "2\tKX-B\t127.60.1.3\t02-4B-00-00-00-B2\tV3.2\n"
            "\n"
            "序号\t模块\t模块IP\tMAC地址\t版本\t次数\n"
            "1\tKX-A\t127.60.1.2\t02-4B-00-00-00-A1\tV3.2\t3\n"
            "2\tKX-B\t127.60.1.3\t02-4B-00-00-00-B2\tV3.2\t1\n");
}

TEST_F(ToolsCliTest, ListenWithoutPortUsesTheSettingsFileAndSeesSimulatedDevices) {
  std::filesystem::create_directories(SettingsFolder());
  ASSERT_TRUE(ProfileWriteString(SettingsPath(), "ipReport", "port", std::to_string(port_)));
  kxsim::DeviceSettings settings;
  settings.reportServerIp = kLocalHost;
  settings.reportServerPort = port_;
  settings.reportServerTime = 1;
  kxsim::TestBench bench(2, settings);
  const Run run = RunCli("listen --seconds 2 --json");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (int i = 0; i < 2; ++i) {
    const std::string ip =
        "\"CurrentIp\":\"" + IpToText(bench.AddressOf(i)) + "\",\"DisplayName\":\"KX-SIM-" + std::to_string(i) + "\"";
    EXPECT_NE(run.out.find(ip), std::string::npos) << run.out;
  }
  // The closing brace belongs to the search text; without it a count such as 12 would match too.
  EXPECT_EQ(run.out.find("\"Count\":1}"), std::string::npos) << "two seconds hold two reports of each: " << run.out;
}

TEST_F(ToolsCliTest, ListenOnAPortInUseFails) {
  TqSocket holder(port_, 6444, 0);
  ASSERT_TRUE(holder.Open());
  const Run run = RunCli("listen --port " + std::to_string(port_) + " --seconds 5");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("初始化套接字失败"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(kBeginLine), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST_F(ToolsCliTest, BadArgumentsAreUsageErrors) {
  // No device is simulated here, yet code 2 is expected and not the 1 of an unreachable device, so
  // arguments are judged before any contact. 70000 is above the highest port, 65535, and nine COM
  // numbers are more than the eight ports a file can hold.
  for (const char* args :
       {"listen --port 70000", "listen --port x", "listen --seconds -1", "listen --seconds", "listen --bogus", "vcom",
        "vcom 127.0.0.2", "vcom nowhere out.ini", "vcom 127.0.0.2 out.ini --com 0", "vcom 127.0.0.2 out.ini --com 3,x",
        "vcom 127.0.0.2 out.ini --com 1,2,3,4,5,6,7,8,9", "vcom 127.0.0.2 a.ini b.ini"}) {
    const Run run = RunCli(args);
    EXPECT_EQ(run.exitCode, 2) << args;
    EXPECT_NE(run.err.find("usage:"), std::string::npos) << args << ": " << run.err;
  }
}

class VcomCliTest : public ToolsCliTest {
 protected:
  // Gives port i the numbers 4001 + i and 5000 + i, so a value in the written file shows which
  // port it came from: 4002 and 5001 belong to the second.
  static kxsim::DeviceSettings Ports(int count) {
    kxsim::DeviceSettings settings;
    settings.portCount = static_cast<std::uint8_t>(count);
    settings.ports.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      settings.ports[static_cast<std::size_t>(i)].comNetPort = static_cast<std::uint16_t>(4001 + i);
      settings.ports[static_cast<std::size_t>(i)].comNetServerPort = static_cast<std::uint16_t>(5000 + i);
    }
    return settings;
  }
  std::filesystem::path File() const { return Home() / "ComVertCfg.ini"; }
  std::string Value(const char* section, const char* key) const {
    return ProfileReadString(File(), section, key, "<none>", 99);
  }
};

TEST_F(VcomCliTest, TwoPortDeviceGivesTheDriversFileWithTheProposedPorts) {
  kxsim::DeviceSettings settings = Ports(2);
  settings.ports[0].comNetMode = 0;  // TcpServer on 4001, no server port
  settings.ports[0].comNetServerPort = 0;
  settings.ports[1].comNetMode = 1;  // TcpClient from 4002 towards 5000
  settings.ports[1].comNetServerPort = 5000;
  kxsim::TestBench bench(1, settings);
  const std::string ip = IpToText(bench.AddressOf(0));
  const Run run = RunCli("vcom " + ip + " " + File().string());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // ComNum is one less than the COM number, so COM3 is stored as 2. NetOpMode swaps the first two
  // modes: 0 becomes 1 and 1 becomes 0. The [CfgTemp] section carries the numbers of the last
  // serial port, here 5000 and 4002.
  EXPECT_EQ(Entries(File()),
            (std::vector<std::string>{
                "[CommnParam]",    "init=yes",          "TotalNum=2",         "WinStart=1",         "NetConnectMode=0",
                "NetTryTime=1000", "NetExcTime=500",    "[CfgTemp]",          "ComOpMode=1",        "ComLocalPort=5000",
                "RemotIp=" + ip,   "RemotPort=4002",    "[ComVirtMap1]",      "NetOpMode=1",        "ComNum=2",
                "NetLocalPort=0",  "NetRemoteIp=" + ip, "NetRemotePort=4001", "[ComVirtMap2]",      "NetOpMode=0",
                "ComNum=3",        "NetLocalPort=5000", "NetRemoteIp=" + ip,  "NetRemotePort=4002",
            }));
  EXPECT_NE(run.out.find("Port1: COM3\nPort2: COM4\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out, "Port1: COM3\nPort2: COM4\n") << "only the result on standard output";
  EXPECT_NE(run.err.find("搜索设备 成功"), std::string::npos) << "the read is logged: " << run.err;
}

TEST_F(VcomCliTest, GivenComNumbersReplaceTheProposalsInPortOrder) {
  kxsim::DeviceSettings settings = Ports(3);
  settings.ports[2].comNetMode = 2;
  kxsim::TestBench bench(1, settings);
  const Run run = RunCli("vcom " + IpToText(bench.AddressOf(0)) + " " + File().string() + " --com 1,COM12");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Value("ComVirtMap1", "ComNum"), "0");
  EXPECT_EQ(Value("ComVirtMap2", "ComNum"), "11");
  EXPECT_EQ(Value("ComVirtMap3", "ComNum"), "4") << "a port not named keeps its proposal";
  EXPECT_EQ(Value("ComVirtMap3", "NetOpMode"), "2");
  EXPECT_NE(run.out.find("Port1: COM1\nPort2: COM12\nPort3: COM5\n"), std::string::npos) << run.out;
}

TEST_F(VcomCliTest, MoreComNumbersThanPortsIsAUsageError) {
  kxsim::TestBench bench(1, Ports(2));
  // The limit depends on how many ports the device has, so this usage error needs a bench that
  // answers, unlike those refused from the arguments alone.
  const Run run = RunCli("vcom " + IpToText(bench.AddressOf(0)) + " " + File().string() + " --com 3,4,5");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("3 COM numbers given for 2 ports"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(VcomCliTest, TenPortDeviceGetsItsFirstEightAndALine) {
  kxsim::TestBench bench(1, Ports(10));
  const Run run = RunCli("vcom " + IpToText(bench.AddressOf(0)) + " " + File().string());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Value("CommnParam", "TotalNum"), "8");
  // 4001 + 7: the last port written is the eighth, not the device's tenth.
  EXPECT_EQ(Value("CfgTemp", "RemotPort"), "4008");
  EXPECT_EQ(Value("ComVirtMap9", "ComNum"), "<none>");
  EXPECT_NE(run.err.find("该设备有10个串口，虚拟串口配置文件只包含前8个串口"), std::string::npos) << run.err;
}

TEST_F(VcomCliTest, DeviceWithoutPortsIsExplainedAndWritesNothing) {
  kxsim::TestBench bench(1, Ports(0));
  const Run run = RunCli("vcom " + IpToText(bench.AddressOf(0)) + " " + File().string());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("该设备没有串口"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(VcomCliTest, UnreachableDeviceFails) {
  kxsim::TestBench bench(1, Ports(1));
  const Run run = RunCli("vcom " + IpToText(bench.SpareAddress(0)) + " " + File().string());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("读取设备参数失败而终止"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(File()));
}

}  // namespace
}  // namespace tavrel
