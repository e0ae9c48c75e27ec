#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/device_state.h"

namespace kxsim {

// Reads a device description: INI text with one section per device, or a JSON array of
// objects, told apart by the content. Keys (any case): address (required, 127.x), mac
// ("02:4B:00:00:00:01"), name, version, ports, ext, password, restartMs, ipAllocType, devIp,
// devIpMask, devIpGate, dnsServer1, dnsServer2, resEnable, reportServerIp, reportServerPort,
// reportServerTime, extGroups (a number of groups in use), firmwareAnyOrder (0 or 1). A device without a name is called
// "KX-SIM-<i>" after its position; one without a MAC gets one made from its address.
// False, with the reason in `error`, for any unknown key, bad value or (unless `anyAddress`)
// non-loopback address.
bool ParseDeviceText(std::string_view text, std::vector<DeviceConfig>& devices, std::string& error,
                     bool anyAddress = false);
bool LoadDeviceFile(const std::string& path, std::vector<DeviceConfig>& devices, std::string& error,
                    bool anyAddress = false);

// The unlock password of generated devices, the one the demo's devices have too.
inline constexpr const char* kGeneratedPassword = "88888";

// `count` devices at first, first + 1, ... named "KX-SIM-<i>", each with kGeneratedPassword;
// false when an address would leave 127.0.0.0/8 (unless `anyAddress`) or pass 255.255.255.255.
bool GenerateDevices(int count, std::uint32_t first, std::vector<DeviceConfig>& devices, std::string& error,
                     bool anyAddress = false);

}  // namespace kxsim
