#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/device_state.h"
#include "sim/simulator.h"

namespace kxsim {

// A started simulator with `count` devices at 127.R.S.2, 127.R.S.3, ... for tests in any folder.
// R and S are random and a block that cannot be bound is given up for another, so test
// processes running in parallel never meet. Device i gets a distinct MAC and, unless `base`
// names the devices, the name "KX-SIM-<i>"; its DevIp is its address unless `base` gives one.
class TestBench {
 public:
  explicit TestBench(int count, const DeviceSettings& base = {}, int restartMs = 200);

  Device& operator[](int i);
  // The address device i was created at.
  std::uint32_t AddressOf(int i) const;
  // Free addresses in the same block after the devices (k = 0, 1, ...), for moving a device
  // to a new DevIp or for a listener.
  std::uint32_t SpareAddress(int k = 0) const;
  Simulator& Sim();
  int size() const;  // NOLINT(readability-identifier-naming): reads like a container

 private:
  std::unique_ptr<Simulator> sim_;
  std::vector<Device*> devices_;
  std::uint32_t first_ = 0;
};

}  // namespace kxsim
