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
  const bool described = options.devicesFile.empty()
                             ? kxsim::GenerateDevices(options.count, options.first, devices, error)
                             : kxsim::LoadDeviceFile(options.devicesFile, devices, error);
  if (!described) {
    std::cerr << "kxsim: " << error << "\n";
    return 2;
  }

  kxsim::Simulator simulator;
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
