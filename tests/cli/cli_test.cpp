#include <gtest/gtest.h>

#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/ipv4_text.h"
#include "cli/cli_child.h"
#include "sim/test_bench.h"
#include "sim/udp_probe.h"
#include "support/cli_runner.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

using test::CliRun;
using test::RunCli;
using namespace std::chrono_literals;

class CliTest : public test::TempHome {};

TEST_F(CliTest, ProbePrintsTheRecordAsJson) {
  kxsim::DeviceSettings settings;
  settings.portCount = 2;
  settings.extKind = 3;
  settings.version = "V2.0";
  kxsim::TestBench bench(1, settings);
  const std::string ip = IpToText(bench.AddressOf(0));
  const auto m = bench[0].Running().mac;
  char mac[18];
  std::snprintf(mac, sizeof mac, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
  const CliRun json = RunCli("probe " + ip + " --json");
  EXPECT_EQ(json.exitCode, 0);
  EXPECT_EQ(json.out, "{\"CurrentIp\":\"" + ip +
                          "\",\"DisplayName\":\"KX-SIM-0\",\"DevName\":\"KX-SIM-0\",\"DevMac\":\"" + std::string(mac) +
                          "\",\"DevVersion\":\"V2.0\",\"PortCount\":2,\"ExtKind\":3}\n");
  const CliRun text = RunCli("probe " + ip);
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_EQ(text.out.rfind("搜索设备 成功\n", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("DevMac: " + std::string(mac)), std::string::npos);
}

TEST_F(CliTest, UsageErrorsExitTwo) {
  EXPECT_EQ(RunCli("").exitCode, 2);
  EXPECT_EQ(RunCli("probe").exitCode, 2);
  EXPECT_EQ(RunCli("probe 300.1.1.1").exitCode, 2);
  EXPECT_EQ(RunCli("frobnicate").exitCode, 2);
  EXPECT_EQ(RunCli("unlock").exitCode, 2);
  EXPECT_EQ(RunCli("--help").exitCode, 0);
}

TEST_F(CliTest, VersionIsTheProjectVersion) {
  const CliRun run = RunCli("--version");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), std::string("tavrel-cli ") + TAVREL_EXPECTED_VERSION + "\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(CliTest, CommandHelpPrintsThatCommandsUsageOnly) {
  struct Row {
    const char* command;
    const char* usage;  // the first line of its help
  };
  const Row rows[] = {
      {"probe", "usage: tavrel-cli probe IP [--json]"},
      {"unlock", "usage: tavrel-cli unlock IP"},
      {"search", "usage: tavrel-cli search (--range A.B.C.D-A.B.C.E | --all) [--wait MS] [--json]"},
      {"read", "usage: tavrel-cli read IP... [--jobs N] [--json]"},
      {"export", "usage: tavrel-cli export IP FILE"},
      {"write",
       "usage: tavrel-cli write IP... --from FILE [--keep-address] [--name NAME] [--mac MAC] [--jobs N] [--dry-run]"},
      {"passwd", "usage: tavrel-cli passwd IP"},
      {"restart", "usage: tavrel-cli restart IP"},
      {"reset", "usage: tavrel-cli reset IP --yes"},
      {"firmware", "usage: tavrel-cli firmware PACKAGE.tqf IP... [--jobs N] [--json]"},
      {"backup",
       "usage: tavrel-cli backup DIR (IP... | --range A.B.C.D-A.B.C.E | --all) [--wait MS] [--jobs N] [--json]"},
      {"restore",
       "usage: tavrel-cli restore DIR (IP... | --range A.B.C.D-A.B.C.E | --all) [--password-stdin] [--wait MS]"},
      {"listen", "usage: tavrel-cli listen [--port N] [--seconds S] [--json]"},
      {"vcom", "usage: tavrel-cli vcom IP FILE [--com 3,4,...]"},
  };
  const CliRun overview = RunCli("--help");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    // Every command is in the list, with the synopsis its own help gives.
    EXPECT_NE(overview.out.find(std::string("\n  ") + (row.usage + std::string_view("usage: tavrel-cli ").size())),
              std::string::npos);
    // Anywhere after the command name, and before any of its other arguments are checked.
    for (const std::string& args : {std::string(row.command) + " --help", std::string(row.command) + " 127.0.0.1 -h",
                                    "help " + std::string(row.command)}) {
      const CliRun run = RunCli(args);
      EXPECT_EQ(run.exitCode, 0) << args;
      EXPECT_EQ(run.err, "") << args;
      EXPECT_EQ(run.out.rfind(std::string(row.usage) + "\n", 0), 0u) << args << ":\n" << run.out;
      EXPECT_EQ(run.out.find("commands:"), std::string::npos) << run.out;
      for (const Row& other : rows) {
        if (&other != &row) {
          EXPECT_EQ(run.out.find(std::string(other.usage) + "\n"), std::string::npos) << other.command;
        }
      }
    }
  }
  for (const char* args : {"frobnicate --help", "help frobnicate"}) {
    const CliRun unknown = RunCli(args);
    EXPECT_EQ(unknown.exitCode, 2) << args;
    EXPECT_NE(unknown.err.find("unknown command: frobnicate"), std::string::npos) << args;
  }
}

TEST_F(CliTest, UnlockReadsThePasswordFromStandardInput) {
  kxsim::DeviceSettings settings;
  settings.password = "pa ss";
  kxsim::TestBench bench(1, settings);
  const std::string ip = IpToText(bench.AddressOf(0));
  const CliRun wrong = RunCli("unlock " + ip, "nope\n");
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_EQ(wrong.out, "");
  EXPECT_NE(wrong.err.find("解锁设备失败"), std::string::npos) << wrong.err;
  EXPECT_NE(wrong.err.find("\n解锁设备 "), std::string::npos) << "the failed result line: " << wrong.err;
  EXPECT_TRUE(bench[0].Locked());
  const CliRun right = RunCli("unlock " + ip, "pa ss\n");
  EXPECT_EQ(right.exitCode, 0);
  EXPECT_EQ(right.out, "解锁设备 成功\n");
  EXPECT_NE(right.err.find("解锁设备成功"), std::string::npos) << right.err;
  EXPECT_FALSE(bench[0].Locked());
  // The password went to the device, never onto a command line.
  EXPECT_EQ(bench[0].Requests().back(), (std::vector<std::uint8_t>{0xFF, 0x02, 6, 'p', 'a', ' ', 's', 's', 0}));
}

TEST_F(CliTest, ProbeOfASilentAddressPrintsAFailureObject) {
  kxsim::TestBench bench(1);
  const std::string silent = IpToText(bench.SpareAddress(0));
  const CliRun json = RunCli("probe " + silent + " --json");
  EXPECT_EQ(json.exitCode, 1);
  const std::string failure =
      "{\"CurrentIp\":\"" + silent + "\",\"Failed\":true,\"OperationName\":\"搜索设备\",\"ResultText\":\"";
  EXPECT_EQ(json.out.rfind(failure, 0), 0u) << json.out;
  EXPECT_NE(json.out.find("接收数据失败"), std::string::npos) << json.out;
  EXPECT_NE(json.err.find("接收数据失败"), std::string::npos) << json.err;
  const CliRun text = RunCli("probe " + silent);
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_EQ(text.out, "");
  EXPECT_NE(text.err.find("接收数据失败"), std::string::npos) << text.err;
}

TEST_F(CliTest, StandardInputThatHoldsNoLineSendsNoPassword) {
  kxsim::TestBench bench(1);
  const std::string ip = IpToText(bench.AddressOf(0));
  for (const char* command : {"unlock", "passwd"}) {
    SCOPED_TRACE(command);
    test::ChildProcess run(TAVREL_CLI_PATH, {command, ip}, Home());
    const auto status = run.Wait(10s);
    EXPECT_NE(test::ExitCode(status), 0);
    EXPECT_NE(test::ExitCode(status), -1);
    EXPECT_NE(run.Err().find("nothing was sent"), std::string::npos) << run.Err();
  }
  EXPECT_TRUE(bench[0].Requests().empty());
}

// The password prompt on a terminal, ended by a signal: the terminal must not be left silent.
TEST_F(CliTest, ASignalAtThePasswordPromptGivesTheTerminalItsEchoBack) {
  kxsim::TestBench bench(1);
  const std::string ip = IpToText(bench.AddressOf(0));
  struct Case {
    const char* what;
    int signal;
    bool typed;  // Ctrl-C on the terminal rather than a signal sent to the process
  };
  const Case cases[] = {{"Ctrl-C", SIGINT, true}, {"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
#if defined(__SANITIZE_THREAD__)
    // Under ThreadSanitizer's runtime the terminal's SIGINT reaches the program's handler only
    // after the read it interrupted has returned as the end of the input, so the program ends as
    // for an empty input; the plain and ASan builds check this case.
    if (c.typed) continue;
#endif
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::string program = TAVREL_CLI_PATH;
    std::string command = "unlock";
    std::string address = ip;
    char* argv[] = {program.data(), command.data(), address.data(), nullptr};
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
      ::close(master);
      ::close(slave);
      for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
      ::execv(argv[0], argv);
      ::_exit(127);
    }
    const auto echo = [&] {
      termios settings{};
      ::tcgetattr(slave, &settings);
      return (settings.c_lflag & ECHO) != 0;
    };
    // Echo off means the prompt is up, with its handlers in place.
    EXPECT_TRUE(kxsim::test::WaitUntil([&] { return !echo(); }, 10s)) << "the prompt never turned echo off";
    if (c.typed) {
      ASSERT_EQ(::write(master, "\x03", 1), 1);
    } else {
      ::kill(pid, c.signal);
    }
    int status = 0;
    const bool ended = kxsim::test::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10s);
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_TRUE(echo());
    ::close(master);
    ::close(slave);
  }
  EXPECT_TRUE(bench[0].Requests().empty());
}

// A device's texts pass through the program to the terminal; none of their bytes may drive it.
TEST_F(CliTest, DeviceTextsReachTheTerminalEscaped) {
  kxsim::DeviceSettings settings;
  settings.name = "KX\x1b[2J\x07";
  settings.version = "V\x1b\x07";
  settings.portCount = 1;
  settings.ports.resize(1);
  const std::string server = "srv\x1b]0;x\x07";
  std::copy(server.begin(), server.end(), settings.ports[0].comNetSerhttp.begin());
  kxsim::TestBench bench(1, settings);
  WriteBytes(ExeDir() / "device.dll", "[remark]\nKX\x1b[2J\x07=alias\x1b[5m\x07\n");
  const std::string ip = IpToText(bench.AddressOf(0));
  for (const std::string& command : {"probe " + ip, "read " + ip}) {
    SCOPED_TRACE(command);
    const CliRun run = RunCli(command);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const std::string& stream : {run.out, run.err}) {
      EXPECT_EQ(stream.find('\x1b'), std::string::npos) << stream;
      EXPECT_EQ(stream.find('\x07'), std::string::npos) << stream;
    }
    EXPECT_NE(run.out.find("DevName: KX\\x1B[2J\\x07"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("DisplayName: alias\\x1B[5m\\x07"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("DevVersion: V\\x1B\\x07"), std::string::npos) << run.out;
  }
  EXPECT_NE(RunCli("read " + ip).out.find("Port1.ComNetSerhttp: srv\\x1B]0;x\\x07"), std::string::npos);
  const CliRun search = RunCli("search --range " + ip + "-" + ip + " --wait 300");
  ASSERT_EQ(search.exitCode, 0) << search.err;
  EXPECT_NE(search.out.find("\talias\\x1B[5m\\x07\t"), std::string::npos) << search.out;
  EXPECT_EQ(search.out.find('\x1b'), std::string::npos) << search.out;
}

TEST_F(CliTest, ManyParallelProbesAllSucceed) {
  kxsim::TestBench bench(40);
  std::vector<std::thread> threads;
  std::vector<int> codes(bench.size(), -1);
  for (int i = 0; i < bench.size(); ++i) {
    threads.emplace_back([&, i] { codes[i] = RunCli("probe " + IpToText(bench.AddressOf(i)) + " --json").exitCode; });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < bench.size(); ++i) EXPECT_EQ(codes[i], 0) << i;
}

}  // namespace
}  // namespace tavrel
