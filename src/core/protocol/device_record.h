#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "protocol/tq_socket.h"

namespace tavrel {

inline constexpr int kMaxPorts = 63;
inline constexpr int kMaxExtGroups = 25;

struct PortParams {
  std::uint8_t ComBtv = 0;
  std::uint8_t ComDataLen = 0;
  std::uint8_t ComStop = 0;
  std::uint8_t ComCheck = 0;
  std::uint8_t ComNetMode = 0;
  std::uint8_t ComNetLive = 1;
  std::uint16_t ComNetPort = 0;
  std::uint32_t ComNetServerIp = 0;
  std::uint16_t ComNetServerPort = 0;
  std::uint8_t ComNetServerType = 0;
  std::array<std::uint8_t, 31> ComNetSerhttp{};  // 30 bytes exchanged; the last stays zero
  std::uint8_t ComNetMaxLink = 0;
  std::uint8_t VirtualComIndex = 0;
};

struct ExtGroup {
  std::uint32_t Used = 0;
  std::uint8_t WorkType = 0;
  std::uint16_t LocalPort = 0;
  std::uint32_t RemoteIp = 0;
  std::uint16_t RemotePort = 0;
};

// Everything the program knows about one device. Records are shared: the list holds one
// reference and every worker that runs a flow on it another, so clearing the list never frees
// a record in use. `busy` is set while a flow runs on it, so two flows never share its Link.
// A flow that has only the record can still name it to the window (weak_from_this).
struct DeviceRecord : std::enable_shared_from_this<DeviceRecord> {
  explicit DeviceRecord(std::uint32_t address);
  // Overwrites the unlock password, which stays in the record while a flow may send it again.
  ~DeviceRecord();

  std::array<std::uint8_t, 6> DevMac{};
  std::uint8_t PortCount = 0;
  std::array<std::uint8_t, 10> DevName{};  // device code page, zero-padded, unterminated at 10
  std::array<std::uint8_t, 6> DevVersion{};
  std::string DisplayName;  // UTF-8
  std::uint8_t ExtKind = 0;
  std::array<std::uint8_t, 13> UnlockPwd{};
  std::uint8_t IpAllocType = 0;
  std::uint32_t CurrentIp = 0;
  std::uint32_t DevIp = 0;
  std::uint32_t DevIpMask = 0;
  std::uint32_t DevIpGate = 0;
  std::uint32_t DnsServer1 = 0;
  std::uint32_t DnsServer2 = 0;
  std::uint8_t ResEnable = 0;
  std::uint32_t ReportServerIp = 0;
  std::uint16_t ReportServerPort = 0;
  std::uint8_t ReportServerTime = 1;
  std::vector<ExtGroup> ExtGroups;  // ExtCount() groups, at most 25
  std::vector<PortParams> Ports;    // PortCount blocks
  std::unique_ptr<TqSocket> Link;
  std::string ResultText;     // UTF-8 language text
  std::string OperationName;  // UTF-8 language text
  // The status byte of the last command's status reply, -1 when it got none (a read, or a
  // failure on this side): what tells a device's refusal from a lost or garbled reply.
  int LastStatus = -1;
  std::atomic<int> Unlocked{0};
  int IpMismatch = 0;
  int IpChanged = 0;
  int Selected = 0;
  std::vector<std::uint8_t> FirmwareImage;
  std::atomic<bool> busy{false};

  std::uint8_t ExtCount() const { return static_cast<std::uint8_t>(ExtGroups.size()); }
  // Texts of the fixed-width fields, converted from the device code page.
  std::string NameText() const;
  std::string VersionText() const;
  std::string MacText() const;  // "XX-XX-XX-XX-XX-XX"
  // Zero-fills UnlockPwd and copies the password into it (device code page), at most 13 bytes.
  void SetUnlockPassword(const std::string& utf8);
};

using DeviceRecordPtr = std::shared_ptr<DeviceRecord>;

// A record for the device at `address` (host order), with its Link opened towards port 64444.
DeviceRecordPtr CreateDeviceRecord(std::uint32_t address);

// What a search reply or IP report says about its sender, decoded without a record, so a
// reply from a device already listed, or one refused, costs no record and no socket.
struct DiscoveredDevice {
  std::array<std::uint8_t, 6> DevMac{};
  std::uint8_t PortCount = 0;
  std::uint8_t ExtKind = 0;
  std::array<std::uint8_t, 10> DevName{};
  std::array<std::uint8_t, 6> DevVersion{};  // left zero when the name is refused
  std::string DisplayName;                   // the alias or the name; empty when refused
};

// Decodes a search reply or IP report: MAC, ports, kind and name, then checks the name prefix
// of device.dll ("KX" by default) and applies its alias. Returns 0 when the device is accepted,
// 1 when its name lacks the prefix. Bytes past the end of `reply` read as zero.
int DecodeDiscovery(DiscoveredDevice& device, std::span<const std::uint8_t> reply);

// Takes a decoded reply into the record: MAC, kind, ports (fresh blocks) and name always, the
// display name and version only when `accepted`.
void ApplyDiscovery(DeviceRecord& record, const DiscoveredDevice& device, bool accepted);

// DecodeDiscovery followed by ApplyDiscovery; same result.
int DecodeDiscovery(DeviceRecord& record, std::span<const std::uint8_t> reply);

// Clears `busy` when it goes, for a flow that took the record before it started.
struct ReleaseBusy {
  DeviceRecord& record;
  ~ReleaseBusy() { record.busy = false; }
};

// Sets `busy` for the lifetime of the guard; Acquired() is false when another flow had it.
class BusyGuard {
 public:
  explicit BusyGuard(DeviceRecord& record) : record_(record), acquired_(!record.busy.exchange(true)) {}
  ~BusyGuard() {
    if (acquired_) record_.busy = false;
  }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  bool Acquired() const { return acquired_; }

 private:
  DeviceRecord& record_;
  bool acquired_;
};

}  // namespace tavrel
