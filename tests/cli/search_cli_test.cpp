/*
 * Runs the search command against simulated devices on loopback addresses and checks its exit
 * code, its output and the number of requests sent. The fixture sets the environment variable that
 * names the local addresses before a run and removes it afterwards. Tests that need answers build
 * a bench or a flooder first, derive the arguments and the expected text from its addresses, and
 * then compare lines or the whole output. Those objects must stay alive until the run returns,
 * because they are what answers the search.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/ipv4_text.h"
#include "core/search/reply_flooder.h"
#include "sim/test_bench.h"
#include "support/cli_runner.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

// Every run of this file sees a local-address list of the test's choosing (none unless a test
// names one), so a search over "every network" can only reach the simulated devices.
class SearchCliTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SetLocalAddresses("");
  }
  // The variable belongs to the whole test process, so it is removed here before it can reach a
  // later test.
  void TearDown() override {
    ::unsetenv("TAVREL_LOCAL_ADDRESSES");
    TempHome::TearDown();
  }

  // The last argument makes setenv overwrite, so a test can replace the list that SetUp put there.
  static void SetLocalAddresses(const std::string& list) { ::setenv("TAVREL_LOCAL_ADDRESSES", list.c_str(), 1); }
};

// "127.R.S." of the bench's block.
std::string Prefix(kxsim::TestBench& bench) {
  const std::string first = IpToText(bench.AddressOf(0));
  return first.substr(0, first.rfind('.') + 1);
}

std::string MacOf(std::uint32_t address) {
  const auto mac = kxsim::DefaultMac(address);
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

TEST_F(SearchCliTest, FortyDevicesAreListedInAddressOrderAsJson) {
  kxsim::TestBench bench(40);
  const test::CliRun run =
      test::RunCli("search --range " + Prefix(bench) + "1-" + Prefix(bench) + "254 --json --wait 500");
  EXPECT_EQ(run.exitCode, 0) << run.err;

  std::string expected = "[";
  for (int i = 0; i < bench.size(); ++i) {
    const std::string name = "KX-SIM-" + std::to_string(i);
    // Entries are joined with a comma and a line break, and the first gets the line break alone,
    // so no comma trails.
    expected += (i == 0 ? "\n" : ",\n");
    expected += "{\"CurrentIp\":\"" + IpToText(bench.AddressOf(i)) + "\",\"DisplayName\":\"" + name +
                "\",\"DevName\":\"" + name + "\",\"DevMac\":\"" + MacOf(bench.AddressOf(i)) +
                "\",\"DevVersion\":\"V1.0\",\"PortCount\":1,\"ExtKind\":0}";
  }
  expected += "\n]\n";
  EXPECT_EQ(run.out, expected);
  // A range search asks each address once, where the every-network mode below asks three times.
  for (int i = 0; i < bench.size(); ++i) EXPECT_EQ(bench[i].Requests().size(), 1u) << i;
}

TEST_F(SearchCliTest, PrintsOneTabSeparatedLinePerDevice) {
  kxsim::DeviceSettings settings;
  // Two ports and V2.0 differ from the 1 and V1.0 seen with default settings, so the last columns
  // must come from the device's answer.
  settings.portCount = 2;
  settings.version = "V2.0";
  kxsim::TestBench bench(3, settings);
  const test::CliRun run = test::RunCli("search --wait 300 --range " + Prefix(bench) + "0-" + Prefix(bench) + "254");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string expected;
  for (int i = 0; i < bench.size(); ++i) {
    expected += std::to_string(i + 1) + "\tKX-SIM-" + std::to_string(i) + "\t" + IpToText(bench.AddressOf(i)) + "\t" +
                MacOf(bench.AddressOf(i)) + "\tV2.0\t2\n";
  }
  EXPECT_EQ(run.out, expected);
}

TEST_F(SearchCliTest, EveryNetworkModeListsADeviceOnceAlthoughItAnswersThreeTimes) {
  kxsim::TestBench bench(3);
  SetLocalAddresses(Prefix(bench) + "1");
  const test::CliRun run = test::RunCli("search --all --wait 300");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string expected;
  for (int i = 0; i < bench.size(); ++i) {
    expected += std::to_string(i + 1) + "\tKX-SIM-" + std::to_string(i) + "\t" + IpToText(bench.AddressOf(i)) + "\t" +
                MacOf(bench.AddressOf(i)) + "\tV1.0\t1\n";
    // Three requests arrived and yet one line is expected, so the repeated answers have to be
    // merged.
    EXPECT_EQ(bench[i].Requests().size(), 3u) << i;
  }
  EXPECT_EQ(run.out, expected);
}

// 253 devices answering three passes are more replies than a socket buffer holds at once.
TEST_F(SearchCliTest, WholeNetworkAnsweringEveryPassIsListedInFull) {
  kxsim::TestBench bench(253);
  SetLocalAddresses(Prefix(bench) + "1");
  const test::CliRun run = test::RunCli("search --all --wait 500");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines;
  // Takes just the text ended by a line break; a cut-off last line would be left out and make the
  // count below fail.
  for (std::size_t start = 0, end = 0; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(run.out.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 253u);
  EXPECT_EQ(lines.front(),
            "1\tKX-SIM-0\t" + IpToText(bench.AddressOf(0)) + "\t" + MacOf(bench.AddressOf(0)) + "\tV1.0\t1");
  EXPECT_EQ(lines.back(),
            "253\tKX-SIM-252\t" + IpToText(bench.AddressOf(252)) + "\t" + MacOf(bench.AddressOf(252)) + "\tV1.0\t1");
}

TEST_F(SearchCliTest, NoAnswerIsAnEmptyListAndSuccess) {
  kxsim::TestBench bench(3);
  // The devices lie outside 100 to 110, so the search waits out its 100 ms without a reply.
  const std::string range = " --range " + Prefix(bench) + "100-" + Prefix(bench) + "110 --wait 100";
  const test::CliRun json = test::RunCli("search --json" + range);
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out, "[]\n");
  const test::CliRun text = test::RunCli("search" + range);
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, "");
  SetLocalAddresses("");
  EXPECT_EQ(test::RunCli("search --all --wait 0").exitCode, 0);
}

// A device that answers with a flood must not keep the terminal past its wait, nor hide itself.
TEST_F(SearchCliTest, FloodingDeviceIsListedAndTheSearchEndsAfterItsWait) {
  using namespace std::chrono_literals;
  // The times are staged: a 300 ms wait, a 3 s limit that leaves room for starting the process,
  // and a 6 s flood that is still running when the limit is checked.
  test::ReplyFlooder flooder(6s);
  ASSERT_TRUE(flooder.IsOpen());
  const std::string address = IpToText(flooder.Address());
  const auto before = std::chrono::steady_clock::now();
  const test::CliRun run = test::RunCli("search --range " + address + "-" + address + " --wait 300");
  const auto spent = std::chrono::steady_clock::now() - before;
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_LT(spent, 3s) << "held by the flood";
  EXPECT_TRUE(flooder.Started());
  EXPECT_FALSE(flooder.Ended()) << "the flood must outlast the search to prove anything";
  EXPECT_EQ(run.out, "1\tKX-FLOOD\t" + address + "\t00-1A-2B-3C-4D-5E\tV1.0\t1\n");
}

struct UsageCase {
  const char* args;
  const char* message;  // part of the error text
};

TEST_F(SearchCliTest, BadUsageExitsTwoWithTheReason) {
  // In the first row 200 is also greater than 100, yet the different-network message is expected,
  // so that check must win over a comparison of the last numbers.
  const UsageCase cases[] = {
      {"--range 127.0.0.200-127.0.1.100", "起始地址和结束地址必须在同一网段"},
      {"--range 127.0.0.20-127.0.0.10", "起始地址不能大于结束地址"},
      {"--range 127.0.0.1-127.0.0.255", "设备地址不能大于254"},
      {"--range 127.0.0.1", "not an address range"},
      {"--range 127.0.0-127.0.0.5", "not an address range"},
      {"--range 127.0.0.1-127.0.0.5x", "not an address range"},
      {"--range 127.0.0.1-127.0.0.5 --wait -5", "not a number"},
      {"--range 127.0.0.1-127.0.0.5 --wait soon", "not a number"},
      {"--range", "usage"},
      {"", "usage"},
      {"--json", "usage"},
      {"--all --range 127.0.0.1-127.0.0.5", "usage"},
      {"--all --verbose", "unexpected argument"},
  };
  for (const UsageCase& row : cases) {
    SCOPED_TRACE(row.args);
    const test::CliRun run = test::RunCli(std::string("search ") + row.args);
    // Code 2 marks a command refused as written; the reason goes to the error stream and standard
    // output stays empty.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace tavrel
