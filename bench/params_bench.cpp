// Prints how long the full parameter read takes for one device, and for many devices read at
// once on a thread each: reads that wait on different devices should overlap, not queue.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/flow_host.h"
#include "base/paths.h"
#include "bench_support.h"
#include "lang/language.h"
#include "params/read_flow.h"
#include "sim/test_bench.h"

namespace {

using tavrel::bench::SilentHost;

using Clock = std::chrono::steady_clock;

struct Run {
  double seconds = 0;
  int succeeded = 0;
};

// Reads `count` devices of the bench at once, one thread and one record each.
Run ReadAtOnce(kxsim::TestBench& bench, int count) {
  std::vector<tavrel::DeviceRecordPtr> records;
  for (int i = 0; i < count; ++i) records.push_back(tavrel::CreateDeviceRecord(bench.AddressOf(i)));
  std::atomic<int> ok{0};
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (auto& record : records) {
    threads.emplace_back([&ok, record] {
      SilentHost host;
      ok += tavrel::ReadAllParams(*record, host, true) == 0 ? 1 : 0;
    });
  }
  for (auto& t : threads) t.join();
  return {std::chrono::duration<double>(Clock::now() - start).count(), ok.load()};
}

}  // namespace

int main(int argc, char** argv) {
  const int devices = argc > 1 ? std::atoi(argv[1]) : 200;
  const int ports = argc > 2 ? std::atoi(argv[2]) : 2;
  if (devices < 1 || ports < 0 || ports > 63) {
    std::fprintf(stderr, "usage: bench_params [DEVICES [PORTS]]\n");
    return 2;
  }
  // The language file is read at every log line; a folder of its own keeps the run repeatable.
  const auto home = tavrel::bench::UseScratchHome();

  kxsim::DeviceSettings settings;
  settings.portCount = static_cast<std::uint8_t>(ports);
  settings.extKind = 1;
  settings.extGroups.resize(4);
  kxsim::TestBench bench(devices, settings);

  ReadAtOnce(bench, 1);  // warms the language file and the simulator
  const Run one = ReadAtOnce(bench, 1);
  const Run many = ReadAtOnce(bench, devices);
  const std::string manyLabel = std::to_string(devices) + " devices at once:";
  std::printf("full read, %d ports and 4 groups per device\n", ports);
  std::printf("  %-22s %9.2f ms (%d ok)\n", "1 device:", one.seconds * 1e3, one.succeeded);
  std::printf("  %-22s %9.2f ms (%d ok)\n", manyLabel.c_str(), many.seconds * 1e3, many.succeeded);
  std::printf("  %-22s %9.2f (reads queued one after another would give %d)\n",
              "ratio many/one:", many.seconds / one.seconds, devices);

  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return many.succeeded == devices && one.succeeded == 1 ? 0 : 1;
}
