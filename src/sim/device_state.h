#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kxsim {

// One serial port's settings as the device keeps them.
struct PortState {
  std::uint8_t comBtv = 0, comDataLen = 8, comStop = 0, comCheck = 0, comNetMode = 0, comNetLive = 1;
  std::uint16_t comNetPort = 0;
  std::uint32_t comNetServerIp = 0;
  std::uint16_t comNetServerPort = 0;
  std::uint8_t comNetServerType = 0;
  std::array<std::uint8_t, 30> comNetSerhttp{};

  bool operator==(const PortState&) const = default;
};

struct ExtGroupState {
  std::uint8_t used = 1, workType = 0;
  std::uint16_t localPort = 0;
  std::uint32_t remoteIp = 0;
  std::uint16_t remotePort = 0;

  bool operator==(const ExtGroupState&) const = default;
};

// Every value the read commands return. Addresses are in host order (first octet most
// significant); texts are raw device bytes (GBK), not converted.
struct DeviceSettings {
  std::array<std::uint8_t, 6> mac{};
  std::string name = "KX-SIM";   // at most 10 bytes
  std::string version = "V1.0";  // at most 6 bytes
  std::uint8_t portCount = 1;    // 0..63
  std::uint8_t extKind = 0;      // 0..3
  std::uint8_t ipAllocType = 0;
  std::uint32_t devIp = 0, devIpMask = 0xFFFFFF00, devIpGate = 0, dnsServer1 = 0, dnsServer2 = 0;
  std::uint8_t resEnable = 1;
  std::uint32_t reportServerIp = 0;
  std::uint16_t reportServerPort = 9999;
  std::uint8_t reportServerTime = 1;     // seconds between IP reports, 0 = never
  std::vector<PortState> ports;          // sized to portCount by the device
  std::vector<ExtGroupState> extGroups;  // at most 25
  std::string password;                  // at most 12 bytes

  bool operator==(const DeviceSettings&) const = default;
};

struct DeviceConfig {
  std::uint32_t address = 0;  // where the device listens at start; must be a 127.x address
  DeviceSettings settings;    // the factory settings; devIp 0 stands for `address`
  int restartMs = 200;
  // A device that writes each firmware packet where it arrives instead of refusing one out of
  // sequence; it still recognises a packet sent again by its number.
  bool firmwareAnyOrder = false;
};

// Misbehaviour injected per device and per command code (and, for firmware data, per packet).
struct Fault {
  int dropFirst = 0;        // ignore the first N requests with this code
  int delayMs = 0;          // answer after this delay (other devices keep answering meanwhile)
  bool staleExtra = false;  // after the reply, send the same reply again staleDelayMs later
  int staleDelayMs = 20;
  int packet = -1;           // >=0: only firmware data packets with this number
  int times = 0;             // >0: everything but dropFirst applies to the first N answered requests only
  int lengthByte = -1;       // >=0: put this value in reply byte 2
  int portIndex = -1;        // >=0: put this value in reply byte 3 of per-port replies
  int oversizeBy = 0;        // append this many extra bytes to the reply datagram
  int truncateTo = -1;       // >=0: send only this many bytes of the reply, its length byte unchanged
  int refuseStatus = -1;     // >=0: do not carry the command out, answer the status reply with this status
  int replyLossPercent = 0;  // carry the command out but lose this share of the replies (repeatably)

  bool operator==(const Fault&) const = default;
};

// The MAC a generated device gets: 02 4B and the four octets of its address, so that devices
// at different addresses never share one.
inline std::array<std::uint8_t, 6> DefaultMac(std::uint32_t address) {
  return {0x02,
          0x4B,
          static_cast<std::uint8_t>(address >> 24),
          static_cast<std::uint8_t>(address >> 16),
          static_cast<std::uint8_t>(address >> 8),
          static_cast<std::uint8_t>(address)};
}

}  // namespace kxsim
