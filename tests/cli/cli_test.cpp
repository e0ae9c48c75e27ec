#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/ipv4_text.h"
#include "sim/test_bench.h"
#include "support/cli_runner.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

using test::CliRun;
using test::RunCli;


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

TEST_F(CliTest, UnlockReadsThePasswordFromStandardInput) {
  kxsim::DeviceSettings settings;
  settings.password = "pa ss";
  kxsim::TestBench bench(1, settings);
  const std::string ip = IpToText(bench.AddressOf(0));
  const CliRun wrong = RunCli("unlock " + ip, "nope\n");
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_NE(wrong.out.find("解锁设备失败"), std::string::npos);
  EXPECT_TRUE(bench[0].Locked());
  const CliRun right = RunCli("unlock " + ip, "pa ss\n");
  EXPECT_EQ(right.exitCode, 0);
  EXPECT_NE(right.out.find("解锁设备成功"), std::string::npos);
  EXPECT_NE(right.out.find("解锁设备 成功"), std::string::npos);
  EXPECT_FALSE(bench[0].Locked());
  // The password went to the device, never onto a command line.
  EXPECT_EQ(bench[0].Requests().back(), (std::vector<std::uint8_t>{0xFF, 0x02, 6, 'p', 'a', ' ', 's', 's', 0}));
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
