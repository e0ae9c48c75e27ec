// Prints what a command costs: CPU while waiting on a silent address, how long many devices
// take to answer parallel probes, and how long one search sweep over them takes to be listed.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "lang/language.h"
#include "protocol/commands.h"
#include "search/search_reply.h"
#include "search/search_socket.h"
#include "sim/test_bench.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  int devices = argc > 1 ? std::atoi(argv[1]) : 200;
  using Clock = std::chrono::steady_clock;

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
    std::printf("%d devices, one search sweep: %zu listed in %.3f s\n", bench.size(), collector.Records().size(),
                wall);
  }
  return 0;
}
