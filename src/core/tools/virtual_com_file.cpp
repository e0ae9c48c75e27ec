#include "tools/virtual_com_file.h"

#include <algorithm>
#include <system_error>

#include "app/flow_host.h"
#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "base/text_format.h"
#include "lang/language.h"

namespace tavrel {
namespace {

constexpr std::uint8_t kTcpServer = 0;
constexpr std::uint8_t kTcpClient = 1;

// The driver names the two TCP roles from its own side: it is the client of a device port
// that serves, and the server of one that connects out.
int DriverNetMode(std::uint8_t comNetMode) {
  if (comNetMode == kTcpServer) return 1;
  if (comNetMode == kTcpClient) return 0;
  return 2;
}

std::string Number(long long value) { return std::to_string(value); }

}  // namespace

int VirtualComPortCount(const DeviceRecord& record) {
  const std::size_t ports = std::min<std::size_t>(record.PortCount, record.Ports.size());
  return static_cast<int>(std::min<std::size_t>(ports, kVirtualComPorts));
}

void ProposeVirtualComs(DeviceRecord& record) {
  const int count = VirtualComPortCount(record);
  for (int i = 0; i < count; ++i) {
    record.Ports[static_cast<std::size_t>(i)].VirtualComIndex = static_cast<std::uint8_t>(ProposedVirtualComIndex(i));
  }
}

std::string VirtualComRefusal(const DeviceRecord& record) {
  return VirtualComPortCount(record) == 0 ? LangText("IDS_VCOM_NO_PORTS") : std::string();
}

bool WriteVirtualComFile(const DeviceRecord& record, const std::filesystem::path& path, FlowHost& host) {
  const int count = VirtualComPortCount(record);
  if (count == 0) return false;
  if (record.PortCount > kVirtualComPorts) {
    host.PostLog(FormatText(LangText("IDS_VCOM_FIRST_PORTS"), {std::int64_t{record.PortCount}, std::int64_t{count}}));
  }
  // The same guards as a single profile write: never replace a folder or a file we cannot read.
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) return false;
  IniFile file = IniFile::Load(path);
  if (!file.Existed() && std::filesystem::exists(path, ec)) return false;

  const std::string remoteIp = IpToText(record.DevIp);
  const PortParams& last = record.Ports[static_cast<std::size_t>(count - 1)];
  file.Set("CommnParam", "init", "yes");
  file.Set("CommnParam", "TotalNum", Number(count));
  file.Set("CommnParam", "WinStart", "1");
  file.Set("CommnParam", "NetConnectMode", "0");
  file.Set("CommnParam", "NetTryTime", "1000");
  file.Set("CommnParam", "NetExcTime", "500");
  file.Set("CfgTemp", "ComOpMode", "1");
  file.Set("CfgTemp", "ComLocalPort", Number(last.ComNetServerPort));
  file.Set("CfgTemp", "RemotIp", remoteIp);
  file.Set("CfgTemp", "RemotPort", Number(last.ComNetPort));
  for (int i = 0; i < count; ++i) {
    const PortParams& port = record.Ports[static_cast<std::size_t>(i)];
    const std::string section = "ComVirtMap" + Number(i + 1);
    file.Set(section, "NetOpMode", Number(DriverNetMode(port.ComNetMode)));
    file.Set(section, "ComNum", Number(port.VirtualComIndex));
    file.Set(section, "NetLocalPort", Number(port.ComNetServerPort));
    file.Set(section, "NetRemoteIp", remoteIp);
    file.Set(section, "NetRemotePort", Number(port.ComNetPort));
  }
  return file.Save(path);
}

}  // namespace tavrel
