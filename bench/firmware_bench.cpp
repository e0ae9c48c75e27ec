// Prints how long a firmware upload to a simulated device takes next to the time the protocol's
// own waits make unavoidable: every exchange first drains a stale reply for 50 ms, once per
// packet. Usage: bench_firmware [BYTES] (default 200000, at most 2000000).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "maintenance/firmware_package.h"
#include "maintenance/firmware_upload.h"
#include "sim/test_bench.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kDrainSeconds = 0.050;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Notes when the data phase starts and ends; everything else is dropped.
class TimingHost : public tavrel::FlowHost {
 public:
  void PostLog(const std::string&, int) override {}
  void PostProgressRange(int, int high) override { last_ = high - 1; }
  void PostProgress(int position) override {
    if (position == 1) dataStart = Clock::now();
    if (position == last_) dataEnd = Clock::now();
  }
  void PostDeviceUpdate(std::shared_ptr<tavrel::DeviceRecord>) override {}
  int ShowMessage(const std::string& text, const std::string&, int) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    return 1;
  }
  void PostSearchEnded() override {}

  Clock::time_point dataStart{};
  Clock::time_point dataEnd{};

 private:
  int last_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  const long requested = argc > 1 ? std::atol(argv[1]) : 200'000;
  if (requested < 1 || requested > static_cast<long>(tavrel::kMaxFirmwareImageBytes)) {
    std::fprintf(stderr, "usage: bench_firmware [BYTES]   (1 to %zu)\n", tavrel::kMaxFirmwareImageBytes);
    return 2;
  }
  const auto bytes = static_cast<std::size_t>(requested);
  std::vector<std::uint8_t> image(bytes);
  std::mt19937 random(1);
  for (auto& b : image) b = static_cast<std::uint8_t>(random());

  kxsim::TestBench bench(1, {}, 20);
  auto record = tavrel::CreateDeviceRecord(bench.AddressOf(0));
  record->FirmwareImage = image;
  TimingHost host;
  const int packets = tavrel::FirmwarePacketCount(bytes);

  const double cpu0 = CpuSeconds();
  const auto t0 = Clock::now();
  const int result = tavrel::UploadFirmware(*record, host);
  const double total = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = CpuSeconds() - cpu0;
  const double data = std::chrono::duration<double>(host.dataEnd - host.dataStart).count();
  const bool arrived = bench[0].FirmwareImage() == image;

  const double unavoidable = packets * kDrainSeconds;
  // The whole run also waits 100 ms before it starts and drains before enter, erase and end.
  const double unavoidableTotal = unavoidable + 0.100 + 3 * kDrainSeconds;
  std::printf("upload of %zu bytes, %d packets: result %d, image %s\n", bytes, packets, result,
              arrived ? "arrived byte for byte" : "DIFFERS");
  std::printf("data phase   %9.3f s   unavoidable (packets x 50 ms drain) %9.3f s   ratio %.3f\n", data, unavoidable,
              data / unavoidable);
  std::printf("whole upload %9.3f s   unavoidable (with fixed waits)      %9.3f s   ratio %.3f\n", total,
              unavoidableTotal, total / unavoidableTotal);
  std::printf("per packet   %9.3f ms, cpu %.3f s (%.2f %% of wall)\n", 1000.0 * data / packets, cpu,
              100.0 * cpu / total);
  return result == 0 && arrived ? 0 : 1;
}
