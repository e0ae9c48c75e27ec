#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sim/device_logic.h"
#include "sim/device_state.h"
#include "sim/sim_socket.h"

namespace kxsim {

class Simulator;

// One simulated device server. The simulator's thread serves it; these accessors may be called
// from any thread.
class Device {
 public:
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // The address the device listens at; it changes when a restart brings it up at a new
  // loopback DevIp.
  std::uint32_t Address() const;
  DeviceSettings Running() const;
  // Accepted writes waiting for the next save-and-restart.
  DeviceSettings Pending() const;
  bool Locked() const;
  bool InUpdateMode() const;
  bool Restarting() const;

  // Every datagram the device received, in order, including those it ignored.
  std::vector<std::vector<std::uint8_t>> Requests() const;
  void ClearRequests();

  // Replaces the fault for one command code (or, with fault.packet set, for one firmware data
  // packet number) and starts its counts afresh; Fault{} clears every fault of the code.
  void SetFault(std::uint8_t code, const Fault& fault);

  // See DeviceConfig::firmwareAnyOrder.
  void SetFirmwareAnyOrder(bool anyOrder);

  // The bytes of the data packets of the last update (cleared when update mode is entered).
  std::vector<std::uint8_t> FirmwareImage() const;
  int FirmwareUpdates() const;

 private:
  friend class Simulator;
  using Clock = std::chrono::steady_clock;

  struct FaultState {
    Fault fault;
    int seen = 0;
    int answered = 0;
  };
  // The fault that applies to a request, its counts advanced; nullptr when none does.
  FaultState* FaultFor(const std::vector<std::uint8_t>& request);

  Device(const DeviceConfig& config, net::SocketHandle socket);

  mutable std::mutex mutex_;
  std::uint32_t address_;
  net::SocketHandle socket_;  // replaced only by the simulator's thread
  DeviceLogic logic_;
  int restartMs_;
  std::vector<std::vector<std::uint8_t>> requests_;
  std::map<std::pair<std::uint8_t, int>, FaultState> faults_;  // by code and packet (-1: any)
  std::minstd_rand lossRandom_;                                // seeded from the address, so a lossy run repeats
  bool restarting_ = false;
  RestartKind restartKind_ = RestartKind::None;
  Clock::time_point restartEnds_{};
  std::optional<Clock::time_point> nextReport_;
};

// Serves any number of devices, each on its own loopback address and port 64444, from one
// thread that waits on all their sockets at once.
class Simulator {
 public:
  Simulator();
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Every request is logged as: device address, command code, the bytes in hex. Device events
  // (restarts that cannot move, firmware files) go to the same stream. nullptr stops logging.
  void SetLog(std::ostream* out);
  // When set, each completed firmware update writes its image to DIR/<address>-<n>.bin.
  void SetFirmwareDir(const std::string& dir);

  // Lets later devices live outside 127.0.0.0/8; only for a network namespace of the caller's
  // own, where no datagram can reach a real network.
  void AllowAnyAddress(bool allow);

  // Binds config.address:64444. Returns nullptr, with the reason in LastError(), when the
  // address is not a 127.x address (unless AllowAnyAddress) or cannot be bound.
  Device* AddDevice(const DeviceConfig& config);
  std::string LastError() const;

  void Start();
  void Stop();
  std::vector<Device*> Devices();

 private:
  using Clock = std::chrono::steady_clock;
  using milliseconds = std::chrono::milliseconds;

  // A reply held back by a delay fault, or the stale copy of one already sent.
  struct Scheduled {
    Clock::time_point at;
    Device* device;
    std::uint32_t peer;
    std::uint16_t peerPort;
    std::vector<std::uint8_t> reply;
    RestartKind restart;
    bool stale;  // send a stale copy staleDelay after this one
    milliseconds staleDelay{};
  };

  void Run();
  void Serve(Device& device, Clock::time_point now);
  void Respond(Device& device, std::uint32_t peer, std::uint16_t peerPort, const std::vector<std::uint8_t>& request,
               Clock::time_point now);
  // Sends a reply from the device's socket and starts what follows it; the device is locked.
  void Emit(Device& device, const Scheduled& item, Clock::time_point now);
  void RunTimers(Device& device, Clock::time_point now);
  void FinishRestart(Device& device, Clock::time_point now);
  void WriteFirmware(std::uint32_t address, int updates, const std::vector<std::uint8_t>& image);
  Clock::time_point NextDeadline(Clock::time_point now);
  void LogRequest(std::uint32_t address, const std::vector<std::uint8_t>& request);
  void Log(const std::string& line);

  mutable std::mutex mutex_;  // devices_, lastError_, firmwareDir_, anyAddress_
  std::vector<std::unique_ptr<Device>> devices_;
  std::string lastError_;
  std::string firmwareDir_;
  bool anyAddress_ = false;

  std::mutex logMutex_;
  std::ostream* log_ = nullptr;

  std::vector<Scheduled> scheduled_;  // touched by the serving thread only
  net::Waker waker_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace kxsim
