/*
 * Starts a simulator on a block of neighbouring loopback addresses for a test. The constructor
 * picks the block at random and tries another when an address cannot be bound, so benches can run
 * side by side. The address helpers count from the block's first address.
 */
#include "sim/test_bench.h"

#include <random>
#include <stdexcept>
#include <string>

namespace kxsim {

namespace {

constexpr int kFirstHost = 2;
constexpr int kLastHost = 254;
constexpr int kAttempts = 64;

}  // namespace

TestBench::TestBench(int count, const DeviceSettings& base, int restartMs) {
  // Hosts 2 to 254 allow 253 devices; 0 is accepted and adds none.
  if (count < 0 || count > kLastHost - kFirstHost + 1) throw std::invalid_argument("TestBench: count out of range");
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<std::uint32_t> second(1, 254);
  std::uniform_int_distribution<std::uint32_t> third(0, 254);
  std::string lastError;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::uint32_t first = 127u << 24 | second(random) << 16 | third(random) << 8 | kFirstHost;
    auto sim = std::make_unique<Simulator>();
    std::vector<Device*> devices;
    for (int i = 0; i < count; ++i) {
      DeviceConfig config{first + static_cast<std::uint32_t>(i), base, restartMs};
      if (base.name == DeviceSettings{}.name) config.settings.name = "KX-SIM-" + std::to_string(i);
      config.settings.mac = DefaultMac(config.address);
      Device* device = sim->AddDevice(config);
      // One failure gives up the whole block: the partly filled simulator is destroyed, which
      // closes its sockets.
      if (device == nullptr) break;
      devices.push_back(device);
    }
    if (static_cast<int>(devices.size()) == count) {
      sim_ = std::move(sim);
      devices_ = std::move(devices);
      first_ = first;
      sim_->Start();
      return;
    }
    lastError = sim->LastError();
  }
  throw std::runtime_error("TestBench: no free loopback block: " + lastError);
}

Device& TestBench::operator[](int i) { return *devices_.at(static_cast<std::size_t>(i)); }

// Where the device started; Device::Address tells where a restart took it.
std::uint32_t TestBench::AddressOf(int i) const {
  if (i < 0 || i >= size()) throw std::out_of_range("TestBench::AddressOf");
  return first_ + static_cast<std::uint32_t>(i);
}

std::uint32_t TestBench::SpareAddress(int k) const {
  // With 3 devices on hosts 2 to 4, k = 0 gives host 5 and 249 is the last allowed.
  if (k < 0 || kFirstHost + size() + k > kLastHost) throw std::out_of_range("TestBench::SpareAddress");
  return first_ + static_cast<std::uint32_t>(size() + k);
}

Simulator& TestBench::Sim() { return *sim_; }

int TestBench::size() const { return static_cast<int>(devices_.size()); }

}  // namespace kxsim
