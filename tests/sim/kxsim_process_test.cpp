/*
 * Runs the kxsim executable as a child process and checks its output, exit codes and answers over
 * UDP; the NamespaceCheck tests call the address and network namespace rules directly, without a
 * child. KxsimProcess sends the child's stdout and stderr through two pipes, and Pump moves what
 * has arrived into out and err. Those strings grow only while WaitForErr or Finish runs, so a test
 * waits for "serving" before it sends requests and calls Finish before it judges the complete
 * output. The exit codes expected are 0 for a normal end, 1 when the addresses are taken and 2 for
 * refused arguments.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "sim/command_line.h"
#include "sim/device_file.h"
#include "sim/sim_socket.h"
#include "sim/udp_probe.h"

extern char** environ;

namespace kxsim::test {
namespace {

// The kxsim executable as a child process, with its stdout and stderr collected.
class KxsimProcess {
 public:
  explicit KxsimProcess(const std::vector<std::string>& args) {
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order they were added: the write ends become stdout and
    // stderr, then the read ends, which only the parent uses, are closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> all{KXSIM_PATH};
    all.insert(all.end(), args.begin(), args.end());
    // argv points into the strings of all, so all must stay alive and unchanged until posix_spawn
    // returns. The closing null pointer marks the end of the list.
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn returns its error instead of setting errno, and pid_ is unspecified after a
    // failure, so it is put back to -1 for the destructor to see.
    if (posix_spawn(&pid_, KXSIM_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    // The parent's copies of the write ends are closed next. If they stayed open, the pipes would
    // not reach end of file when the child exits, and Pump would not return false.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }

  ~KxsimProcess() {
    // Leaves out a child that Finish has already reaped, whose number may belong to another
    // process by now, and the -1 of a failed start, which kill would take as every process it may
    // signal.
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }

  // Reads output until `text` shows in stderr or the process ends; true when it showed.
  bool WaitForErr(const std::string& text, milliseconds timeout = milliseconds(3000)) {
    // One deadline for the whole wait, so output that keeps coming without the text does not
    // extend it.
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Searches everything collected so far, so a text split over two reads is still found.
    while (err.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now());
      // The last Pump may have brought the text just before the pipes closed, so it is looked for
      // once more.
      if (left.count() <= 0 || !Pump(left)) return err.find(text) != std::string::npos;
    }
    return true;
  }

  // Sends `signal` (0: none) and waits for the exit code; -1 when it did not end in time.
  int Finish(int signal = 0, milliseconds timeout = milliseconds(3000)) {
    if (signal != 0) ::kill(pid_, signal);
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (Pump(milliseconds(50)) || std::chrono::steady_clock::now() < end) {
      int status = 0;
      // WNOHANG only asks whether the child has ended, so the loop can go on emptying the pipes; a
      // child blocked on a full pipe would not get to its exit.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        // What the child wrote just before it ended may still be in the pipes. This loop reads
        // until both are closed, so out and err are complete when Finish returns.
        while (Pump(milliseconds(0))) {
        }
        // A death by signal is reported as 128 plus its number, as shells do: SIGKILL, 9, gives
        // 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }

  std::string out;
  std::string err;

 private:
  // Takes whatever output is waiting; false once both pipes are closed.
  bool Pump(milliseconds timeout) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return !(outClosed_ && errClosed_);
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      // POLLHUP may come without POLLIN once the writer is gone; the read is still needed to see
      // the end of file and mark the pipe closed.
      if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      // Takes at most 4096 bytes from a pipe per call; the rest waits for the next Pump.
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(n));
      } else {
        (i == 0 ? outClosed_ : errClosed_) = true;
        fds[i].fd = -1;
      }
    }
    return !(outClosed_ && errClosed_);
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool outClosed_ = false;
  bool errClosed_ = false;
  bool exited_ = false;
};

// Expects the first byte of the dotted form in the top eight bits.
std::string Dotted(std::uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string(a >> 16 & 0xFF) + "." + std::to_string(a >> 8 & 0xFF) + "." +
         std::to_string(a & 0xFF);
}

TEST(KxsimProcess, ServesGeneratedDevicesLogsAndStopsOnSigterm) {
  std::random_device seed;
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Builds an address with first byte 127, second 1 to 254, third 0 to 254 and last 2, so three
    // devices end in 2, 3 and 4. A random block makes a clash with another run on the same machine
    // unlikely.
    const std::uint32_t first = 127u << 24 | (1 + seed() % 254) << 16 | (seed() % 255) << 8 | 2;
    KxsimProcess kxsim({"--count", "3", "--first", Dotted(first), "--log"});
    if (!kxsim.WaitForErr("serving")) {
      ASSERT_EQ(kxsim.Finish(), 1) << kxsim.err;  // the block was taken: try another
      continue;
    }
    UdpProbe probe;
    for (std::uint32_t i = 0; i < 3; ++i) {
      const Bytes reply = probe.Ask(first + i, Frame(0x79, TextBytes("search")));
      ASSERT_EQ(reply.size(), 26u);
      // Bytes 10 to 17 of the search reply hold the eight characters of the name, KX-SIM-0 for the
      // first device.
      EXPECT_EQ(std::string(reply.begin() + 10, reply.begin() + 18), "KX-SIM-" + std::to_string(i));
    }
    // A log line shows the device address, the code and the request in hex: here ff 79 07, the
    // letters of "search" and the closing zero.
    EXPECT_TRUE(kxsim.WaitForErr(Dotted(first + 2) + " 0x79 ff 79 07 73 65 61 72 63 68 00"));
    // SIGTERM's default action would show as 143, so 0 means that kxsim handled the signal and
    // ended by itself.
    EXPECT_EQ(kxsim.Finish(SIGTERM), 0) << kxsim.err;
    EXPECT_NE(kxsim.err.find("stopped"), std::string::npos);
    return;
  }
  FAIL() << "no free loopback block";
}

TEST(KxsimProcess, RefusesDevicesOffTheLoopback) {
  const auto path = std::filesystem::temp_directory_path() / ("kxsim-bad-" + std::to_string(std::random_device{}()));
  {
    // The inner block closes the file, so its text is on disk before kxsim reads it. The first
    // address is a valid one: a single bad entry is enough to refuse the list.
    std::ofstream file(path);
    file << R"([{"address": "127.0.0.2"}, {"address": "192.168.1.20"}])";
  }
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } rows[] = {
      {{"--count", "2", "--first", "10.0.0.2"}, "10.0.0.2 is not a 127.x address"},
      {{"--devices", path.string()}, "192.168.1.20 is not a 127.x address"},
  };
  for (const auto& row : rows) {
    KxsimProcess kxsim(row.args);
    EXPECT_EQ(kxsim.Finish(), 2);
    EXPECT_NE(kxsim.err.find(row.reason), std::string::npos) << kxsim.err;
  }
  std::filesystem::remove(path);
}

TEST(KxsimProcess, HelpPrintsUsage) {
  KxsimProcess kxsim({"--help"});
  EXPECT_EQ(kxsim.Finish(), 0);
  EXPECT_NE(kxsim.out.find("Usage: kxsim --devices FILE"), std::string::npos) << kxsim.out;
}

constexpr const char* kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// The kernel prints these addresses as hex words in little-endian order, so 004DE70A stands for
// the bytes 0A E7 4D 00, the network of the 0x0AE74D01 device used below.
constexpr const char* kPairRoute = "vethA\t004DE70A\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
constexpr const char* kDefaultRoute = "vethA\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";

TEST(NamespaceCheck, TellsANamespaceOfItsOwnFromTheMachinesNetwork) {
  const net::NetInterface lo{"lo", true, false};
  const net::NetInterface veth{"vethA", false, true};
  const net::NetInterface eth{"eth0", false, false};
  const std::string pairOnly = std::string(kRouteHeader) + kPairRoute;
  const std::string withDefault = pairOnly + kDefaultRoute;
  // A view holds the own namespace link, process 1's link, the interfaces and the route table. The
  // first row is accepted in spite of eth0 and a default route because the two links differ; with
  // either link missing, the interfaces and routes decide.
  const struct {
    const char* name;
    net::NamespaceView view;
    const char* refusal;  // part of the reason; empty: accepted
  } rows[] = {
      // Process 1's namespace, when it can be read, decides alone.
      {"apart from process 1", {"net:[4026532172]", "net:[4026531833]", {lo, eth}, withDefault}, ""},
      {"process 1's own", {"net:[4026531833]", "net:[4026531833]", {lo}, pairOnly}, "process 1's network namespace"},
      // Otherwise what the namespace holds does.
      {"only loopback and veth", {"net:[4026532172]", "", {lo, veth}, pairOnly}, ""},
      {"nothing but loopback", {"", "", {lo}, kRouteHeader}, ""},
      {"a real interface", {"net:[4026532172]", "", {lo, veth, eth}, pairOnly}, "interface eth0 is neither"},
      {"a default route", {"", "net:[4026531833]", {lo, veth}, withDefault}, "default route leads out through vethA"},
      {"no interface list", {"", "", {}, pairOnly}, "cannot be listed"},
      {"no route table", {"", "", {lo, veth}, ""}, "/proc/net/route cannot be read"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string refusal = net::WhyNotOwnNamespace(row.view);
    // Accepted rows need an exact comparison, since a search for part of a reason cannot show that
    // none was given.
    if (*row.refusal == '\0') {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_NE(refusal.find(row.refusal), std::string::npos) << refusal;
    }
  }
}

TEST(NamespaceCheck, OffLoopbackAddressesPassTheParsersOnlyWithTheOption) {
  Options options;
  std::string error;
  EXPECT_FALSE(ParseCommandLine({"--count", "1", "--first", "10.231.77.1"}, options, error));
  EXPECT_NE(error.find("--allow-namespace-address"), std::string::npos) << error;
  // The option may come after the address it permits.
  ASSERT_TRUE(ParseCommandLine({"--count", "1", "--first", "10.231.77.1", "--allow-namespace-address"}, options, error))
      << error;
  EXPECT_TRUE(options.allowNamespaceAddress);
  EXPECT_EQ(options.first, 0x0AE74D01u);

  std::vector<DeviceConfig> devices;
  const char* const file = "[a]\naddress=10.231.77.1\n[b]\naddress=127.0.0.9\n";
  EXPECT_FALSE(ParseDeviceText(file, devices, error));
  // The last argument permits addresses off the loopback; left out, as in the line before, it
  // means they are refused.
  ASSERT_TRUE(ParseDeviceText(file, devices, error, true)) << error;
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].address, 0x0AE74D01u);
  EXPECT_FALSE(GenerateDevices(2, 0x0AE74D01u, devices, error));
  ASSERT_TRUE(GenerateDevices(2, 0x0AE74D01u, devices, error, true)) << error;
  EXPECT_EQ(devices[1].address, 0x0AE74D02u);
  // Three addresses from 0xFFFFFFFE would be FFFFFFFE, FFFFFFFF and then 0, so the count is
  // refused even with the permission.
  EXPECT_FALSE(GenerateDevices(3, 0xFFFFFFFEu, devices, error, true)) << "would wrap past 255.255.255.255";
}

// Where the test itself runs is the machine's network, unless it was started inside an
// isolated namespace, where kxsim would rightly serve.
TEST(KxsimProcess, RefusesTheNamespaceOptionOnTheMachinesNetwork) {
  // The child inherits the network namespace of this test, so the view read here holds for kxsim
  // too.
  if (net::WhyNotOwnNamespace(net::ReadNamespaceView()).empty()) {
    GTEST_SKIP() << "this test runs in an isolated network namespace itself";
  }
  const auto path = std::filesystem::temp_directory_path() / ("kxsim-ns-" + std::to_string(std::random_device{}()));
  {
    std::ofstream file(path);
    file << R"([{"address": "127.0.0.2"}, {"address": "10.231.77.1"}])";
  }
  // Covers both sources of addresses, the command line and a device file, with the option after
  // and before them.
  const std::vector<std::string> rows[] = {
      {"--count", "1", "--first", "10.231.77.1", "--allow-namespace-address"},
      {"--allow-namespace-address", "--devices", path.string()},
  };
  for (const auto& args : rows) {
    KxsimProcess kxsim(args);
    EXPECT_EQ(kxsim.Finish(), 2);
    EXPECT_NE(kxsim.err.find("10.231.77.1 is not a 127.x address, and --allow-namespace-address is refused here"),
              std::string::npos)
        << kxsim.err;
    // The file also lists a loopback device, and that one must not be served either once the other
    // is refused.
    EXPECT_EQ(kxsim.err.find("serving"), std::string::npos) << kxsim.err;
  }
  std::filesystem::remove(path);

  // Loopback devices need no permission, so the option alone changes nothing for them.
  std::random_device seed;
  for (int attempt = 0; attempt < 20; ++attempt) {
    const std::uint32_t first = 127u << 24 | (1 + seed() % 254) << 16 | (seed() % 255) << 8 | 2;
    KxsimProcess kxsim({"--count", "1", "--first", Dotted(first), "--allow-namespace-address"});
    if (!kxsim.WaitForErr("serving")) {
      ASSERT_EQ(kxsim.Finish(), 1) << kxsim.err;  // the block was taken: try another
      continue;
    }
    UdpProbe probe;
    EXPECT_EQ(probe.Ask(first, Frame(0x79, TextBytes("search"))).size(), 26u);
    EXPECT_EQ(kxsim.Finish(SIGTERM), 0) << kxsim.err;
    return;
  }
  FAIL() << "no free loopback block";
}

}  // namespace
}  // namespace kxsim::test
