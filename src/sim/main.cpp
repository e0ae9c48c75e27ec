#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "sim/command_line.h"
#include "sim/device_file.h"
#include "sim/sim_socket.h"
#include "sim/simulator.h"
#include "sim/wire.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  kxsim::Options options;
  std::string error;
  if (!kxsim::ParseCommandLine(args, options, error)) {
    std::cerr << "kxsim: " << error << "\n" << kxsim::UsageText();
    return 2;
  }
  if (options.help) {
    std::cout << kxsim::UsageText();
    return 0;
  }

  std::vector<kxsim::DeviceConfig> devices;
  const bool anyAddress = options.allowNamespaceAddress;
  const bool described = options.devicesFile.empty()
                             ? kxsim::GenerateDevices(options.count, options.first, devices, error, anyAddress)
                             : kxsim::LoadDeviceFile(options.devicesFile, devices, error, anyAddress);
  if (!described) {
    std::cerr << "kxsim: " << error << "\n";
    return 2;
  }

  kxsim::Simulator simulator;
  const auto offLoopback = std::find_if(devices.begin(), devices.end(), [](const kxsim::DeviceConfig& device) {
    return !kxsim::wire::IsLoopback(device.address);
  });
  if (offLoopback != devices.end()) {
    // Anywhere but in a namespace of its own, such a device could answer on a real network.
    const std::string refusal = kxsim::net::WhyNotOwnNamespace(kxsim::net::ReadNamespaceView());
    if (!refusal.empty()) {
      std::cerr << "kxsim: " << kxsim::net::AddressText(offLoopback->address)
                << " is not a 127.x address, and --allow-namespace-address is refused here: " << refusal
                << "; outside a network namespace of its own kxsim serves 127.x addresses only\n";
      return 2;
    }
    simulator.AllowAnyAddress(true);
  }
  if (options.log) simulator.SetLog(&std::cerr);
  if (!options.firmwareDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.firmwareDir, ec);
    simulator.SetFirmwareDir(options.firmwareDir);
  }
  for (const kxsim::DeviceConfig& device : devices) {
    if (simulator.AddDevice(device) == nullptr) {
      std::cerr << "kxsim: " << simulator.LastError() << "\n";
      return 1;
    }
  }

  (void)std::signal(SIGINT, RequestStop);
  (void)std::signal(SIGTERM, RequestStop);
  simulator.Start();
  std::cerr << "kxsim: serving " << devices.size() << " device(s) from "
            << kxsim::net::AddressText(devices.front().address) << " on UDP port 64444; Ctrl-C stops\n";
  while (stopRequested == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  simulator.Stop();
  std::cerr << "kxsim: stopped\n";
  return 0;
}
