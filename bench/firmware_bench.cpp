// Prints how long a firmware upload to a simulated device takes next to the time the protocol's
// own waits make unavoidable: every exchange first drains a stale reply for 50 ms, once per
// packet. Then a smaller upload over a link that loses 10 % of the device's replies, next to
// what the same losses would cost if a retried packet's owed answer were not waited out (each
// loss one 1 s time-out and one more drain); the difference is the price of never taking a late
// acknowledgement for the next packet's. Usage: bench_firmware [BYTES [LOSSY_BYTES]] (defaults
// 200000 and 20000, at most 2000000 each).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "bench_support.h"
#include "maintenance/firmware_package.h"
#include "maintenance/firmware_upload.h"
#include "sim/test_bench.h"

namespace {

using tavrel::bench::CpuSeconds;

using Clock = std::chrono::steady_clock;

constexpr double kDrainSeconds = 0.050;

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

struct Run {
  int result = 1;
  bool arrived = false;
  int packets = 0;
  int retries = 0;
  double total = 0;
  double data = 0;
  double cpu = 0;
};

Run Upload(std::size_t bytes, int lossPercent) {
  std::vector<std::uint8_t> image(bytes);
  std::mt19937 random(1);
  for (auto& b : image) b = static_cast<std::uint8_t>(random());

  kxsim::TestBench bench(1, {}, 20);
  // A device that recognises a repeated packet by its number, as every retry sends one.
  if (lossPercent > 0) bench[0].SetFault(0xFC, kxsim::Fault{.replyLossPercent = lossPercent});
  auto record = tavrel::CreateDeviceRecord(bench.AddressOf(0));
  record->FirmwareImage = image;
  TimingHost host;
  Run run;
  run.packets = tavrel::FirmwarePacketCount(bytes);

  const double cpu0 = CpuSeconds();
  const auto t0 = Clock::now();
  run.result = tavrel::UploadFirmware(*record, host);
  run.total = std::chrono::duration<double>(Clock::now() - t0).count();
  run.cpu = CpuSeconds() - cpu0;
  run.data = std::chrono::duration<double>(host.dataEnd - host.dataStart).count();
  run.arrived = bench[0].FirmwareImage() == image;
  int sent = 0;
  for (const auto& request : bench[0].Requests()) sent += request.size() > 1 && request[1] == 0xFC ? 1 : 0;
  run.retries = sent - run.packets;
  return run;
}

bool ParseBytes(const char* text, std::size_t& bytes) {
  const long value = std::atol(text);
  if (value < 1 || value > static_cast<long>(tavrel::kMaxFirmwareImageBytes)) return false;
  bytes = static_cast<std::size_t>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t bytes = 200'000;
  std::size_t lossyBytes = 20'000;
  if ((argc > 1 && !ParseBytes(argv[1], bytes)) || (argc > 2 && !ParseBytes(argv[2], lossyBytes)) || argc > 3) {
    std::fprintf(stderr, "usage: bench_firmware [BYTES [LOSSY_BYTES]]   (1 to %zu each)\n",
                 tavrel::kMaxFirmwareImageBytes);
    return 2;
  }

  const Run clean = Upload(bytes, 0);
  const double unavoidable = clean.packets * kDrainSeconds;
  // The whole run also waits 100 ms before it starts and drains before enter, erase and end.
  const double unavoidableTotal = unavoidable + 0.100 + 3 * kDrainSeconds;
  std::printf("clean link: upload of %zu bytes, %d packets: result %d, image %s, %d retries\n", bytes, clean.packets,
              clean.result, clean.arrived ? "arrived byte for byte" : "DIFFERS", clean.retries);
  std::printf("data phase   %9.3f s   unavoidable (packets x 50 ms drain) %9.3f s   ratio %.3f\n", clean.data,
              unavoidable, clean.data / unavoidable);
  std::printf("whole upload %9.3f s   unavoidable (with fixed waits)      %9.3f s   ratio %.3f\n", clean.total,
              unavoidableTotal, clean.total / unavoidableTotal);
  std::printf("per packet   %9.3f ms, cpu %.3f s (%.2f %% of wall)\n", 1000.0 * clean.data / clean.packets, clean.cpu,
              100.0 * clean.cpu / clean.total);

  constexpr int kLossPercent = 10;
  const Run lossy = Upload(lossyBytes, kLossPercent);
  const double lossyFloor = lossy.packets * kDrainSeconds;
  const double withoutOwedWait = lossyFloor + lossy.retries * (tavrel::kFirmwareDataTimeout / 1000.0 + kDrainSeconds);
  std::printf("lossy link (%d %% of replies lost): upload of %zu bytes, %d packets: result %d, image %s, %d retries\n",
              kLossPercent, lossyBytes, lossy.packets, lossy.result,
              lossy.arrived ? "arrived byte for byte" : "DIFFERS", lossy.retries);
  std::printf("data phase   %9.3f s   retries at 1 s + drain each, owed answers not waited out %9.3f s   ratio %.3f\n",
              lossy.data, withoutOwedWait, lossy.data / withoutOwedWait);
  const bool ok = clean.result == 0 && clean.arrived && lossy.result == 0 && lossy.arrived;
  return ok ? 0 : 1;
}
