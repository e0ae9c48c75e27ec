#include "protocol/device_record.h"

#include <algorithm>
#include <cstdio>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "base/parsed_file.h"
#include "base/paths.h"
#include "base/secure_memory.h"

namespace tavrel {
namespace {

constexpr std::size_t kDiscoveryBytes = 26;
constexpr std::size_t kRemarkChars = 100;
constexpr std::string_view kDefaultPrefix = "KX";

}  // namespace

DeviceRecord::DeviceRecord(std::uint32_t address) : CurrentIp(address) {}

DeviceRecord::~DeviceRecord() { SecureClear(UnlockPwd.data(), UnlockPwd.size()); }

std::string DeviceRecord::NameText() const { return DeviceFieldToUtf8(DevName.data(), DevName.size()); }

std::string DeviceRecord::VersionText() const { return DeviceFieldToUtf8(DevVersion.data(), DevVersion.size()); }

std::string DeviceRecord::MacText() const {
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", DevMac[0], DevMac[1], DevMac[2], DevMac[3],
                DevMac[4], DevMac[5]);
  return text;
}

void DeviceRecord::SetUnlockPassword(const std::string& utf8) {
  UnlockPwd.fill(0);
  const std::string bytes = Utf8ToDevice(utf8);
  std::copy_n(bytes.begin(), std::min(bytes.size(), UnlockPwd.size()), UnlockPwd.begin());
}

DeviceRecordPtr CreateDeviceRecord(std::uint32_t address) {
  auto record = std::make_shared<DeviceRecord>(address);
  record->Link = std::make_unique<TqSocket>(0, kDevicePort, address);
  record->Link->Open();  // a failure shows later as the commands' error text
  return record;
}

int DecodeDiscovery(DiscoveredDevice& device, std::span<const std::uint8_t> reply) {
  std::array<std::uint8_t, kDiscoveryBytes> bytes{};
  std::copy_n(reply.begin(), std::min(reply.size(), bytes.size()), bytes.begin());

  std::copy_n(bytes.begin() + 3, 6, device.DevMac.begin());
  device.PortCount = bytes[9] & 0x3F;
  device.ExtKind = static_cast<std::uint8_t>(bytes[9] >> 6);
  std::copy_n(bytes.begin() + 10, 10, device.DevName.begin());
  device.DevVersion.fill(0);
  device.DisplayName.clear();

  const std::shared_ptr<const IniIndex> remarks = CachedProfile(ProgramFilePath("device.dll"));
  std::string prefix = remarks->GetString("remark", "devPre", "", kRemarkChars);
  if (prefix.empty()) prefix = kDefaultPrefix;
  const std::string name = DeviceFieldToUtf8(device.DevName.data(), device.DevName.size());
  if (!name.starts_with(prefix)) return 1;

  const std::string alias = remarks->GetString("remark", name, "", kRemarkChars);
  device.DisplayName = alias.empty() ? name : alias;
  std::copy_n(bytes.begin() + 20, 6, device.DevVersion.begin());
  return 0;
}

void ApplyDiscovery(DeviceRecord& record, const DiscoveredDevice& device, bool accepted) {
  record.DevMac = device.DevMac;
  record.PortCount = device.PortCount;
  record.ExtKind = device.ExtKind;
  record.Ports.assign(record.PortCount, PortParams{});
  record.DevName = device.DevName;
  if (!accepted) return;
  record.DisplayName = device.DisplayName;
  record.DevVersion = device.DevVersion;
}

int DecodeDiscovery(DeviceRecord& record, std::span<const std::uint8_t> reply) {
  DiscoveredDevice device;
  const int result = DecodeDiscovery(device, reply);
  ApplyDiscovery(record, device, result == 0);
  return result;
}

}  // namespace tavrel
