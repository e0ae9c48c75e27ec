#pragma once

#include <cstdint>
#include <string>

#include "protocol/device_record.h"

namespace tavrel {

// The values of the quick-configuration dialog: the network addresses as dotted texts, the
// list indices of the serial settings, port 0's connection settings and the per-port steps.
struct QuickConfigValues {
  bool network = false;
  std::string devIp, devIpMask, devIpGate, dnsServer1, dnsServer2;

  bool serialBase = true;
  int baudIndex = 0;
  int stopIndex = 0;
  int parityIndex = 0;

  bool serialNet = false;
  int workMode = 0;
  std::uint32_t localPort = 0;
  bool localPortStepping = false;  // shown checked on multi-port devices; the step applies anyway
  int localPortStep = 0;
  int addressType = 0;  // 0 address, 1 domain name
  std::string peerAddress;
  std::uint32_t peerPort = 0;
  bool peerPortStepping = false;
  int peerPortStep = 0;
  bool peerAddressStepping = false;
  int peerAddressStep = 0;
};

// Port i's local or peer port: base + i × step, wrapped to 16 bits.
std::uint16_t SteppedPort(std::uint32_t base, int step, int index);
// The peer address of port i: the last octet + i × step, wrapped to 8 bits; the other octets
// never carry.
std::uint32_t SteppedPeerAddress(std::uint32_t address, int step, int index);

// The dialog's opening values: the record's addresses, port 0's settings, and on multi-port
// devices the steps taken from the difference of ports 0 and 1. A device without ports gives
// the serial fields their defaults.
QuickConfigValues QuickConfigFromRecord(const DeviceRecord& record);

// Stores the checked groups into the record in memory: the network addresses, the serial
// settings of every port (data length 8), and every port's connection settings with the
// steps. Nothing per port happens on a device without ports. Unparsable address texts give
// all ones, as the address conversion does.
void ApplyQuickConfig(DeviceRecord& record, const QuickConfigValues& values);

}  // namespace tavrel
