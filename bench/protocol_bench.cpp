// Prints what a command costs: CPU while waiting on a silent address, how long many devices
// take to answer parallel probes, how long one search sweep over them takes to be listed, the
// CPU of one exchange of the read against bare socket round trips with the same system calls,
// and the CPU and wall time of the terminal's read of 1,000 devices.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/ipv4_text.h"
#include "bench_support.h"
#include "lang/language.h"
#include "params/read_flow.h"
#include "protocol/commands.h"
#include "protocol/requests.h"
#include "search/search_reply.h"
#include "search/search_socket.h"
#include "sim/simulator.h"
#include "sim/test_bench.h"

extern char** environ;

namespace {

using tavrel::bench::CpuSeconds;
using tavrel::bench::Seconds;
using tavrel::bench::SilentHost;

using Clock = std::chrono::steady_clock;

struct Cpu {
  double user = 0;
  double system = 0;
  Cpu& operator+=(const Cpu& o) {
    user += o.user;
    system += o.system;
    return *this;
  }
};

Cpu ThreadCpu() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return {Seconds(usage.ru_utime), Seconds(usage.ru_stime)};
}

Cpu Since(const Cpu& start) {
  const Cpu now = ThreadCpu();
  return {now.user - start.user, now.system - start.system};
}

// Commands of one read of a simulated device (one port): search, network, reset button, DNS,
// and the port's base, network and server-name commands.
constexpr int kReadCommands = 7;

// `threads` devices read at once, `rounds` times each; the CPU of the reading threads only,
// since the simulator runs in this process too.
void ExchangeCost(kxsim::TestBench& bench, int rounds) {
  std::vector<Cpu> spent(static_cast<std::size_t>(bench.size()));
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < bench.size(); ++i) {
    threads.emplace_back([&, i] {
      auto record = tavrel::CreateDeviceRecord(bench.AddressOf(i));
      SilentHost host;
      const Cpu start = ThreadCpu();
      for (int r = 0; r < rounds; ++r) failed += tavrel::ReadAllParams(*record, host, false) != 0 ? 1 : 0;
      spent[static_cast<std::size_t>(i)] = Since(start);
    });
  }
  for (auto& t : threads) t.join();
  Cpu exchange;
  for (const Cpu& c : spent) exchange += c;

  // The same system calls by hand: a 50 ms wait that finds nothing (the drain), the request, a
  // wait for the reply and its read.
  const tavrel::requests::Frame request = tavrel::requests::Read(0x04);
  threads.clear();
  for (int i = 0; i < bench.size(); ++i) {
    threads.emplace_back([&, i] {
      const int fd = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in any{};
      any.sin_family = AF_INET;
      if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
        std::perror("bind");
        if (fd >= 0) close(fd);
        return;
      }
      sockaddr_in peer{};
      peer.sin_family = AF_INET;
      peer.sin_port = htons(64444);
      peer.sin_addr.s_addr = htonl(bench.AddressOf(i));
      unsigned char reply[512];
      const Cpu start = ThreadCpu();
      for (int n = 0; n < rounds * kReadCommands; ++n) {
        pollfd wait{fd, POLLIN, 0};
        poll(&wait, 1, 50);
        sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
        wait.revents = 0;
        poll(&wait, 1, 1000);
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        recvfrom(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
      }
      spent[static_cast<std::size_t>(i)] = Since(start);
      close(fd);
    });
  }
  for (auto& t : threads) t.join();
  Cpu bare;
  for (const Cpu& c : spent) bare += c;

  const double count = double(bench.size()) * rounds * kReadCommands;
  // Only the sum is printed: the kernel splits a thread's time between user and system by
  // sampling, which says little at a few microseconds a call.
  const double exchangeUs = 1e6 * (exchange.user + exchange.system) / count;
  const double bareUs = 1e6 * (bare.user + bare.system) / count;
  std::printf("one exchange of the read (%d devices x %d reads, %d failed): %.1f us CPU\n", bench.size(), rounds,
              failed.load(), exchangeUs);
  std::printf("bare socket round trip (the same calls by hand): %.1f us CPU\n", bareUs);
  std::printf("one exchange beyond its socket calls: %.1f us CPU\n", exchangeUs - bareUs);
}

// Devices over consecutive /24 blocks of a random 127.R network, as the terminal sees a plant;
// a block that cannot be bound is given up for another.
std::unique_ptr<kxsim::Simulator> StartDevices(int count, std::vector<std::uint32_t>& addresses) {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 32; ++attempt) {
    const std::uint32_t net = 127u << 24 | std::uniform_int_distribution<std::uint32_t>(1, 254)(random) << 16 |
                              std::uniform_int_distribution<std::uint32_t>(0, 200)(random) << 8;
    auto sim = std::make_unique<kxsim::Simulator>();
    addresses.clear();
    bool bound = true;
    for (int i = 0; bound && i < count; ++i) {
      kxsim::DeviceConfig config{
          net + static_cast<std::uint32_t>(i / 250 << 8) + static_cast<std::uint32_t>(2 + i % 250), {}, 200};
      config.settings.name = "KX-SIM-" + std::to_string(i);
      config.settings.mac = kxsim::DefaultMac(config.address);
      bound = sim->AddDevice(config) != nullptr;
      addresses.push_back(config.address);
    }
    if (bound) {
      sim->Start();
      return sim;
    }
  }
  addresses.clear();
  return nullptr;
}

void TerminalRead(int count) {
  std::vector<std::uint32_t> addresses;
  const auto sim = StartDevices(count, addresses);
  if (!sim) {
    std::printf("terminal read: no free loopback block for %d devices\n", count);
    return;
  }
  std::vector<std::string> args{TAVREL_CLI_PATH, "read"};
  for (const std::uint32_t a : addresses) args.push_back(tavrel::IpToText(a));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto t0 = Clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::printf("terminal read: cannot start %s\n", argv[0]);
    return;
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  posix_spawn_file_actions_destroy(&actions);
  const double floor = kReadCommands * 0.050;
  std::printf(
      "terminal read of %d devices: exit %d, wall %.3f s (floor %.3f s, %.2f x), CPU user %.3f s + system %.3f s = "
      "%.3f s, peak memory %ld MB\n",
      count, WIFEXITED(status) ? WEXITSTATUS(status) : -1, wall, floor, wall / floor, Seconds(usage.ru_utime),
      Seconds(usage.ru_stime), Seconds(usage.ru_utime) + Seconds(usage.ru_stime), usage.ru_maxrss / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  int devices = argc > 1 ? std::atoi(argv[1]) : 200;
  {
    // 127.0.0.1 port 64444: nothing listens there in a test run, so the command waits out its three tries.
    auto record = tavrel::CreateDeviceRecord(0x7F000001);
    const double cpu0 = CpuSeconds();
    const auto t0 = Clock::now();
    const int result = tavrel::SearchDevice(*record);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    std::printf("silent address: result %d, wall %.3f s, cpu %.4f s (%.2f %% of wall)\n", result, wall, cpu,
                100.0 * cpu / wall);
  }
  {
    kxsim::TestBench bench(devices);
    std::vector<tavrel::DeviceRecordPtr> records;
    for (int i = 0; i < bench.size(); ++i) records.push_back(tavrel::CreateDeviceRecord(bench.AddressOf(i)));
    std::atomic<int> ok{0};
    const auto t0 = Clock::now();
    std::vector<std::thread> threads;
    for (auto& record : records) {
      threads.emplace_back([&ok, record] { ok += tavrel::SearchDevice(*record) == 0 ? 1 : 0; });
    }
    for (auto& t : threads) t.join();
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("%d devices, %d parallel probes: %d succeeded in %.3f s\n", bench.size(), bench.size(), ok.load(),
                wall);
  }
  {
    kxsim::TestBench bench(devices);
    tavrel::SearchSocket socket;
    tavrel::SearchCollector collector;
    const auto t0 = Clock::now();
    for (int i = 0; i < bench.size(); ++i) socket.SendProbe(bench.AddressOf(i));
    const auto deadline = t0 + std::chrono::seconds(5);
    while (collector.Records().size() < static_cast<std::size_t>(bench.size()) && Clock::now() < deadline) {
      if (socket.WaitReadable(std::chrono::milliseconds(100))) collector.Drain(socket);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("%d devices, one search sweep: %zu listed in %.3f s\n", bench.size(), collector.Records().size(), wall);
  }
  {
    kxsim::TestBench bench(100);
    ExchangeCost(bench, 4);
  }
  TerminalRead(1000);
  return 0;
}
