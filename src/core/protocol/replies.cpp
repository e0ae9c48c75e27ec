#include "protocol/replies.h"

#include <algorithm>
#include <vector>

#include "protocol/wire.h"

namespace tavrel::replies {
namespace {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t U8(std::size_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }
  std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>((U8(at) << 8) | U8(at + 1)); }
  std::uint32_t U32(std::size_t at) const { return (static_cast<std::uint32_t>(U16(at)) << 16) | U16(at + 2); }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace

bool LengthIs(std::span<const std::uint8_t> reply, std::uint8_t lengthByte) {
  return Reader(reply).U8(2) == lengthByte;
}

bool PortReplyMatches(std::span<const std::uint8_t> reply, std::uint8_t lengthByte, std::uint8_t port) {
  return LengthIs(reply, lengthByte) && Reader(reply).U8(3) == port;
}

std::uint8_t Status(std::span<const std::uint8_t> reply) { return Reader(reply).U8(3); }

std::uint8_t PortStatus(std::span<const std::uint8_t> reply) { return Reader(reply).U8(4); }

bool ResEnable(DeviceRecord& record, std::span<const std::uint8_t> reply) {
  if (!LengthIs(reply, wire::kStatusLength)) return false;
  record.ResEnable = Reader(reply).U8(3);
  return true;
}

bool NetParams(DeviceRecord& record, std::span<const std::uint8_t> reply) {
  if (!LengthIs(reply, wire::kNetParamsLength)) return false;
  const Reader r(reply);
  record.IpAllocType = r.U8(3);
  record.DevIp = r.U32(4);
  record.DevIpMask = r.U32(8);
  record.DevIpGate = r.U32(12);
  record.ReportServerIp = r.U32(16);
  record.ReportServerPort = r.U16(20);
  record.ReportServerTime = r.U8(22);
  record.IpMismatch = record.DevIp != record.CurrentIp ? 1 : 0;
  return true;
}

bool Dns(DeviceRecord& record, std::span<const std::uint8_t> reply) {
  if (!LengthIs(reply, wire::kDnsLength)) return false;
  const Reader r(reply);
  record.DnsServer1 = r.U32(3);
  record.DnsServer2 = r.U32(7);
  return true;
}

bool ComBase(DeviceRecord& record, std::uint8_t port, std::span<const std::uint8_t> reply) {
  if (port >= record.Ports.size() || !PortReplyMatches(reply, wire::kComBaseLength, port)) return false;
  const Reader r(reply);
  PortParams& p = record.Ports[port];
  p.ComBtv = r.U8(4);
  p.ComDataLen = 8;  // the device reports its data bits, but only 8 are supported
  p.ComStop = r.U8(6);
  p.ComCheck = r.U8(7);
  return true;
}

bool ComNet(DeviceRecord& record, std::uint8_t port, std::span<const std::uint8_t> reply) {
  if (port >= record.Ports.size() || !PortReplyMatches(reply, wire::kComNetLength, port)) return false;
  const Reader r(reply);
  PortParams& p = record.Ports[port];
  p.ComNetMode = r.U8(4);
  p.ComNetLive = r.U8(5);
  p.ComNetPort = r.U16(6);
  p.ComNetServerIp = r.U32(8);
  p.ComNetServerPort = r.U16(12);
  p.ComNetMaxLink = 1;
  return true;
}

bool ComNetComm(DeviceRecord& record, std::uint8_t port, std::span<const std::uint8_t> reply) {
  if (port >= record.Ports.size() || !PortReplyMatches(reply, wire::kComNetCommLength, port)) return false;
  const Reader r(reply);
  PortParams& p = record.Ports[port];
  p.ComNetServerType = r.U8(4);
  for (std::size_t i = 0; i < wire::kServerNameBytes; ++i) p.ComNetSerhttp[i] = r.U8(5 + i);
  p.ComNetSerhttp[wire::kServerNameBytes] = 0;
  return true;
}

bool ExtParams(DeviceRecord& record, std::span<const std::uint8_t> reply) {
  const Reader r(reply);
  // More than 25 groups cannot be carried with a one-byte length, so such a reply is refused
  // whatever its length byte says. A refused reply keeps the groups the record had: emptying
  // them would let the next write erase the device's groups after a garbled read.
  const std::size_t count = r.U8(3);
  if (count > kMaxExtGroups || r.U8(2) != 10 * count + 1) return false;
  std::vector<ExtGroup> groups;
  groups.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 4 + 10 * i;
    groups.push_back(ExtGroup{r.U8(at), r.U8(at + 1), r.U16(at + 2), r.U32(at + 4), r.U16(at + 8)});
  }
  record.ExtGroups = std::move(groups);
  return true;
}

}  // namespace tavrel::replies
