// Prints how long one firmware image takes to reach 1, 10 and 50 simulated devices through the
// fleet runner, and each time as a ratio of the single device's: the uploads of different
// devices wait on their own sockets, so many should take about as long as one. A last run sends
// to the 50 devices with the terminal's default bound of 32 at once. Usage:
// bench_fleet [BYTES] (default 200000, at most 2000000).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench_support.h"
#include "fleet/fleet_runner.h"
#include "maintenance/firmware_package.h"
#include "maintenance/firmware_upload.h"
#include "sim/test_bench.h"

namespace {

using tavrel::bench::CpuSeconds;

using Clock = std::chrono::steady_clock;

struct Run {
  double seconds = 0;
  double cpu = 0;
  int succeeded = 0;
  int exact = 0;
  double slowest = 0;
};

Run Upload(kxsim::TestBench& bench, int devices, int jobs,
           const std::shared_ptr<const std::vector<std::uint8_t>>& image) {
  std::vector<tavrel::DeviceRecordPtr> records;
  for (int i = 0; i < devices; ++i) records.push_back(tavrel::CreateDeviceRecord(bench.AddressOf(i)));
  tavrel::FleetRunner runner(records, jobs);
  tavrel::FleetObserver quiet;
  Run run;
  const double cpu0 = CpuSeconds();
  const auto t0 = Clock::now();
  const auto outcomes = runner.Run(tavrel::FirmwareFleetJob(image), quiet);
  run.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  run.cpu = CpuSeconds() - cpu0;
  for (int i = 0; i < devices; ++i) {
    const auto& o = outcomes[static_cast<std::size_t>(i)];
    if (o.state == tavrel::FleetState::kSucceeded) ++run.succeeded;
    if (bench[i].FirmwareImage() == *image) ++run.exact;
    run.slowest = std::max(run.slowest, static_cast<double>(o.time.count()) / 1000.0);
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t bytes = 200'000;
  if (argc > 2 || (argc == 2 && (std::atol(argv[1]) < static_cast<long>(tavrel::kMinFirmwareImageBytes) ||
                                 std::atol(argv[1]) > static_cast<long>(tavrel::kMaxFirmwareImageBytes)))) {
    std::fprintf(stderr, "usage: bench_fleet [BYTES]   (%zu to %zu)\n", tavrel::kMinFirmwareImageBytes,
                 tavrel::kMaxFirmwareImageBytes);
    return 2;
  }
  if (argc == 2) bytes = static_cast<std::size_t>(std::atol(argv[1]));
  auto data = std::make_shared<std::vector<std::uint8_t>>(bytes);
  std::mt19937 random(1);
  for (auto& b : *data) b = static_cast<std::uint8_t>(random());
  const std::shared_ptr<const std::vector<std::uint8_t>> image = data;

  kxsim::TestBench bench(50, {}, 20);
  std::printf("fleet upload of %zu bytes (%d packets) to simulated devices on loopback\n", bytes,
              tavrel::FirmwarePacketCount(bytes));
  double one = 0;
  struct Row {
    int devices;
    int jobs;
  };
  for (const Row row : {Row{1, 1}, Row{10, 10}, Row{50, 50}, Row{50, tavrel::kFleetDefaultJobs}}) {
    const Run run = Upload(bench, row.devices, row.jobs, image);
    if (row.devices == 1) one = run.seconds;
    std::printf(
        "%2d devices, %2d at once: %8.3f s   ratio to one %.3f   slowest device %8.3f s   "
        "%d succeeded, %d exact   cpu %.3f s\n",
        row.devices, row.jobs, run.seconds, one > 0 ? run.seconds / one : 0.0, run.slowest, run.succeeded, run.exact,
        run.cpu);
    std::fflush(stdout);
  }
  return 0;
}
