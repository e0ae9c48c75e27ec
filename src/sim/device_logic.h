#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/device_state.h"

namespace kxsim {

enum class RestartKind { None, Save, Factory, Firmware };

// What the device does with one request: the datagram it answers (none when empty) and the
// restart it goes into once that answer is out.
struct Outcome {
  std::vector<std::uint8_t> reply;
  RestartKind restart = RestartKind::None;
  bool firmwareCompleted = false;
};

// Cuts texts and counts to what the device can hold and sizes the port list to the port count.
DeviceSettings NormalizeSettings(DeviceSettings settings);

// The device's command handling without any socket or clock: running and pending settings,
// lock, password and the firmware update state. Not thread-safe; the owner locks.
class DeviceLogic {
 public:
  explicit DeviceLogic(const DeviceSettings& factory, bool firmwareAnyOrder = false);

  Outcome Handle(std::span<const std::uint8_t> request);

  // The end of a restart: relocks, leaves update mode and makes the saved (or the factory)
  // settings the running ones; unsaved changes are lost.
  void FinishRestart(RestartKind kind);

  // The 26-byte search reply, which is also the IP report packet.
  std::vector<std::uint8_t> SearchReply() const;

  void SetFirmwareAnyOrder(bool anyOrder) { firmwareAnyOrder_ = anyOrder; }

  const DeviceSettings& Running() const { return running_; }
  const DeviceSettings& Pending() const { return pending_; }
  bool Locked() const { return locked_; }
  bool InUpdateMode() const { return updateMode_; }
  const std::vector<std::uint8_t>& FirmwareImage() const { return image_; }
  int FirmwareUpdates() const { return firmwareUpdates_; }

 private:
  Outcome Read(std::uint8_t code) const;
  Outcome ReadPort(std::uint8_t code, std::uint8_t index) const;
  Outcome Unlock(std::span<const std::uint8_t> payload);
  Outcome Write(std::uint8_t code, std::span<const std::uint8_t> payload);
  Outcome Firmware(std::uint8_t code, std::span<const std::uint8_t> payload);
  Outcome FirmwareData(std::span<const std::uint8_t> payload);

  DeviceSettings factory_;
  DeviceSettings running_;
  DeviceSettings pending_;
  bool locked_ = true;
  bool updateMode_ = false;
  bool erased_ = false;
  std::uint8_t nextPacket_ = 0;
  std::vector<std::uint8_t> lastPacket_;  // payload of the last accepted data packet
  bool firmwareAnyOrder_;
  std::vector<std::uint8_t> recentNumbers_;  // the numbers of the last packets written, in any-order mode
  std::vector<std::uint8_t> image_;
  int firmwareUpdates_ = 0;
};

// The status reply to a request: FF code 01 status, or FF code 02 index status for the
// per-port commands whose request carries an index.
std::vector<std::uint8_t> StatusReply(std::uint8_t code, std::span<const std::uint8_t> payload, std::uint8_t status);

}  // namespace kxsim
