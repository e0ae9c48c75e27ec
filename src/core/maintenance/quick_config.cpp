#include "maintenance/quick_config.h"

#include <algorithm>

#include "base/code_page.h"
#include "base/ipv4_text.h"

namespace tavrel {
namespace {

// 30 bytes travel on the wire; the device wants the name zero-terminated within them.
constexpr std::size_t kServerNameBytes = 30;
constexpr std::size_t kMaxServerNameBytes = kServerNameBytes - 1;

// Cuts device-code-page text to `limit` bytes without leaving half a double-byte character.
std::string CutDeviceText(const std::string& bytes, std::size_t limit) {
  std::size_t end = 0;
  while (end < bytes.size()) {
    const std::size_t width = static_cast<unsigned char>(bytes[end]) >= 0x81 && end + 1 < bytes.size() ? 2 : 1;
    if (end + width > limit) break;
    end += width;
  }
  return bytes.substr(0, end);
}

}  // namespace

std::uint16_t SteppedPort(std::uint32_t base, int step, int index) {
  // Unsigned arithmetic wraps where a signed product could overflow; the low 16 bits agree.
  return static_cast<std::uint16_t>(base + static_cast<std::uint32_t>(index) * static_cast<std::uint32_t>(step));
}

std::uint32_t SteppedPeerAddress(std::uint32_t address, int step, int index) {
  const std::uint32_t octet = (address + static_cast<std::uint32_t>(index) * static_cast<std::uint32_t>(step)) & 0xFFu;
  return (address & 0xFFFFFF00u) | octet;
}

QuickConfigValues QuickConfigFromRecord(const DeviceRecord& record) {
  QuickConfigValues v;
  v.devIp = IpToText(record.DevIp);
  v.devIpMask = IpToText(record.DevIpMask);
  v.devIpGate = IpToText(record.DevIpGate);
  v.dnsServer1 = IpToText(record.DnsServer1);
  v.dnsServer2 = IpToText(record.DnsServer2);
  if (record.Ports.empty()) return v;
  const PortParams& p0 = record.Ports[0];
  v.baudIndex = p0.ComBtv;
  v.stopIndex = p0.ComStop;
  v.parityIndex = p0.ComCheck;
  v.workMode = p0.ComNetMode;
  v.localPort = p0.ComNetPort;
  v.peerPort = p0.ComNetServerPort;
  v.addressType = p0.ComNetServerType;
  v.peerAddress = p0.ComNetServerType != 0 ? DeviceFieldToUtf8(p0.ComNetSerhttp.data(), kServerNameBytes)
                                           : IpToText(p0.ComNetServerIp);
  if (record.Ports.size() > 1) {
    const PortParams& p1 = record.Ports[1];
    v.localPortStep = int{p1.ComNetPort} - int{p0.ComNetPort};
    v.localPortStepping = true;
    v.peerPortStep = int{p1.ComNetServerPort} - int{p0.ComNetServerPort};
    v.peerPortStepping = v.peerPortStep != 0;
  }
  return v;
}

void ApplyQuickConfig(DeviceRecord& record, const QuickConfigValues& values) {
  if (values.network) {
    record.DevIp = TextToIp(values.devIp);
    record.DevIpMask = TextToIp(values.devIpMask);
    record.DevIpGate = TextToIp(values.devIpGate);
    record.DnsServer1 = TextToIp(values.dnsServer1);
    record.DnsServer2 = TextToIp(values.dnsServer2);
  }
  if (values.serialBase) {
    for (PortParams& p : record.Ports) {
      p.ComBtv = static_cast<std::uint8_t>(values.baudIndex);
      p.ComDataLen = 8;
      p.ComStop = static_cast<std::uint8_t>(values.stopIndex);
      p.ComCheck = static_cast<std::uint8_t>(values.parityIndex);
    }
  }
  if (!values.serialNet) return;
  const std::uint32_t peerIp = values.addressType == 0 ? TextToIp(values.peerAddress) : 0;
  const std::string serverName = CutDeviceText(Utf8ToDevice(values.peerAddress), kMaxServerNameBytes);
  for (std::size_t i = 0; i < record.Ports.size(); ++i) {
    PortParams& p = record.Ports[i];
    const int index = static_cast<int>(i);
    p.ComNetMode = static_cast<std::uint8_t>(values.workMode);
    p.ComNetPort = SteppedPort(values.localPort, values.localPortStep, index);
    p.ComNetServerPort = values.peerPortStepping ? SteppedPort(values.peerPort, values.peerPortStep, index)
                                                 : static_cast<std::uint16_t>(values.peerPort);
    p.ComNetServerType = static_cast<std::uint8_t>(values.addressType);
    if (values.addressType != 0) {
      p.ComNetSerhttp.fill(0);
      std::copy(serverName.begin(), serverName.end(), p.ComNetSerhttp.begin());
    } else {
      p.ComNetServerIp =
          values.peerAddressStepping ? SteppedPeerAddress(peerIp, values.peerAddressStep, index) : peerIp;
    }
  }
}

}  // namespace tavrel
