#include "sim/device_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <type_traits>
#include <utility>

#include "sim/ini_reader.h"
#include "sim/json_reader.h"
#include "sim/sim_socket.h"
#include "sim/wire.h"

namespace kxsim {

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Names "KX-SIM-<i>" fit the 10-byte name field up to 999.
constexpr int kMaxGeneratedDevices = 1000;

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

bool ParseNumber(const std::string& text, std::uint64_t max, std::uint64_t& value) {
  std::uint64_t parsed = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() || parsed > max) return false;
  value = parsed;
  return true;
}

bool ParseMac(const std::string& text, std::array<std::uint8_t, 6>& mac) {
  if (text.size() != 17) return false;
  for (std::size_t i = 0; i < 6; ++i) {
    if (i > 0 && text[i * 3 - 1] != ':' && text[i * 3 - 1] != '-') return false;
    unsigned byte = 0;
    const char* p = text.data() + i * 3;
    auto [end, ec] = std::from_chars(p, p + 2, byte, 16);
    if (ec != std::errc() || end != p + 2) return false;
    mac[i] = static_cast<std::uint8_t>(byte);
  }
  return true;
}

// Turns the key/value pairs of one device into its configuration; the first occurrence of a key counts.
bool MakeDevice(const Entries& entries, std::size_t index, bool anyAddress, DeviceConfig& device, std::string& error) {
  const std::string where = "device " + std::to_string(index + 1) + ": ";
  device = DeviceConfig{};
  DeviceSettings& s = device.settings;
  s.name = "KX-SIM-" + std::to_string(index);
  bool hasAddress = false;
  bool hasMac = false;
  std::vector<std::string> seen;
  for (const auto& entry : entries) {
    const std::string& rawKey = entry.first;
    const std::string& value = entry.second;
    const std::string key = Lower(rawKey);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    const auto bad = [&] {
      error = where;
      error += "bad value \"";
      error += value;
      error += "\" for ";
      error += rawKey;
      return false;
    };
    const auto number = [&](std::uint64_t max, auto& field) {
      std::uint64_t parsed = 0;
      if (!ParseNumber(value, max, parsed)) return false;
      field = static_cast<std::remove_reference_t<decltype(field)>>(parsed);
      return true;
    };
    const auto address = [&](std::uint32_t& field) { return net::ParseAddress(value, field); };
    bool ok = true;
    if (key == "address") {
      ok = address(device.address);
      hasAddress = true;
    } else if (key == "mac") {
      ok = ParseMac(value, s.mac);
      hasMac = true;
    } else if (key == "name") {
      ok = value.size() <= wire::kNameSize;
      s.name = value;
    } else if (key == "version") {
      ok = value.size() <= wire::kVersionSize;
      s.version = value;
    } else if (key == "password") {
      ok = value.size() <= wire::kPasswordSize;
      s.password = value;
    } else if (key == "ports") {
      ok = number(wire::kMaxPorts, s.portCount);
    } else if (key == "ext") {
      ok = number(3, s.extKind);
    } else if (key == "restartms") {
      ok = number(600000, device.restartMs);
    } else if (key == "firmwareanyorder") {
      ok = number(1, device.firmwareAnyOrder);
    } else if (key == "ipalloctype") {
      ok = number(255, s.ipAllocType);
    } else if (key == "resenable") {
      ok = number(255, s.resEnable);
    } else if (key == "reportservertime") {
      ok = number(255, s.reportServerTime);
    } else if (key == "reportserverport") {
      ok = number(65535, s.reportServerPort);
    } else if (key == "devip") {
      ok = address(s.devIp);
    } else if (key == "devipmask") {
      ok = address(s.devIpMask);
    } else if (key == "devipgate") {
      ok = address(s.devIpGate);
    } else if (key == "dnsserver1") {
      ok = address(s.dnsServer1);
    } else if (key == "dnsserver2") {
      ok = address(s.dnsServer2);
    } else if (key == "reportserverip") {
      ok = address(s.reportServerIp);
    } else if (key == "extgroups") {
      std::size_t groups = 0;
      ok = number(wire::kMaxExtGroups, groups);
      s.extGroups.assign(groups, ExtGroupState{});
    } else {
      error = where;
      error += "unknown key ";
      error += rawKey;
      return false;
    }
    if (!ok) return bad();
  }
  if (!hasAddress) {
    error = where + "no address";
    return false;
  }
  if (!anyAddress && !wire::IsLoopback(device.address)) {
    error = where + net::AddressText(device.address) + " is not a 127.x address";
    return false;
  }
  if (!hasMac) s.mac = DefaultMac(device.address);
  return true;
}

bool JsonEntries(std::string_view text, std::vector<Entries>& devices, std::string& error) {
  JsonValue root;
  if (!ParseJson(text, root, error)) return false;
  if (root.kind != JsonValue::Kind::Array) {
    error = "the JSON document is not an array of devices";
    return false;
  }
  for (std::size_t i = 0; i < root.items.size(); ++i) {
    const JsonValue& item = root.items[i];
    if (item.kind != JsonValue::Kind::Object) {
      error = "device " + std::to_string(i + 1) + ": not an object";
      return false;
    }
    Entries entries;
    for (const auto& [key, value] : item.members) {
      if (value.kind == JsonValue::Kind::Array || value.kind == JsonValue::Kind::Object ||
          value.kind == JsonValue::Kind::Null) {
        error = "device " + std::to_string(i + 1) + ": " + key + " must be a number or a text";
        return false;
      }
      entries.emplace_back(key, value.kind == JsonValue::Kind::Bool ? (value.text == "true" ? "1" : "0") : value.text);
    }
    devices.push_back(std::move(entries));
  }
  return true;
}

// A text opening with "[{" or "[]" is JSON; one opening with another '[' is JSON only when it
// parses as such, since an INI file opens with a section header like "[1]".
bool IsJson(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || text[first] != '[') return false;
  const auto next = text.find_first_not_of(" \t\r\n", first + 1);
  if (next != std::string_view::npos && (text[next] == '{' || text[next] == ']')) return true;
  JsonValue ignored;
  std::string error;
  return ParseJson(text, ignored, error);
}

}  // namespace

bool ParseDeviceText(std::string_view text, std::vector<DeviceConfig>& devices, std::string& error, bool anyAddress) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<Entries> entries;
  if (IsJson(text)) {
    if (!JsonEntries(text, entries, error)) return false;
  } else {
    for (IniSection& section : ParseIni(text)) entries.push_back(std::move(section.entries));
  }
  if (entries.empty()) {
    error = "no devices described";
    return false;
  }
  std::vector<DeviceConfig> parsed(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!MakeDevice(entries[i], i, anyAddress, parsed[i], error)) return false;
  }
  devices = std::move(parsed);
  return true;
}

bool LoadDeviceFile(const std::string& path, std::vector<DeviceConfig>& devices, std::string& error, bool anyAddress) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!ParseDeviceText(text, devices, error, anyAddress)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool GenerateDevices(int count, std::uint32_t first, std::vector<DeviceConfig>& devices, std::string& error,
                     bool anyAddress) {
  if (count < 1 || count > kMaxGeneratedDevices) {
    error = "the device count must be 1.." + std::to_string(kMaxGeneratedDevices);
    return false;
  }
  const std::uint32_t last = first + static_cast<std::uint32_t>(count - 1);
  if (!anyAddress && (!wire::IsLoopback(first) || !wire::IsLoopback(last) || last < first)) {
    error = "the devices would not all be at 127.x addresses";
    return false;
  }
  if (last < first) {
    error = "the devices' addresses would run past 255.255.255.255";
    return false;
  }
  devices.clear();
  for (int i = 0; i < count; ++i) {
    DeviceConfig device{first + static_cast<std::uint32_t>(i), {}, 200};
    device.settings.name = "KX-SIM-" + std::to_string(i);
    device.settings.mac = DefaultMac(device.address);
    device.settings.password = kGeneratedPassword;
    devices.push_back(std::move(device));
  }
  return true;
}

}  // namespace kxsim
