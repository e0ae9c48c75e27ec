// The reply decoders of the read, write and firmware commands, fed any datagram.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "protocol/replies.h"
#include "protocol/wire.h"
#include "record_fields.h"

namespace {

using tavrel::DeviceRecord;
using tavrel::PortParams;
namespace replies = tavrel::replies;
namespace wire = tavrel::wire;

// A record whose every field holds something other than zero, so that a decoder that refuses a
// reply but writes anyway shows.
void Prime(DeviceRecord& r, int ports) {
  r.ResEnable = 0x5A;
  r.IpAllocType = 0x5A;
  r.DevIp = r.DevIpMask = r.DevIpGate = r.ReportServerIp = 0x5A5A5A5A;
  r.DnsServer1 = r.DnsServer2 = 0x5A5A5A5A;
  r.ReportServerPort = 0x5A5A;
  r.IpMismatch = 7;
  r.PortCount = static_cast<std::uint8_t>(ports);
  PortParams p;
  p.ComBtv = p.ComDataLen = p.ComStop = p.ComCheck = p.ComNetMode = p.ComNetServerType = 0x5A;
  p.ComNetPort = p.ComNetServerPort = 0x5A5A;
  p.ComNetServerIp = 0x5A5A5A5A;
  p.ComNetSerhttp.fill(0x5A);
  p.ComNetSerhttp.back() = 0;
  r.Ports.assign(static_cast<std::size_t>(ports), p);
  r.ExtGroups.assign(3, tavrel::ExtGroup{1, 2, 3, 4, 5});
}

struct Outcome {
  bool ok = false;
  std::uint8_t status = 0;
  std::vector<std::uint8_t> fields;
};

Outcome Decode(int which, std::uint8_t port, int ports, std::span<const std::uint8_t> reply) {
  DeviceRecord r(0x7F000002);
  Prime(r, ports);
  const std::vector<std::uint8_t> before = tavrel::fuzz::RecordFields(r);
  Outcome o;
  switch (which) {
    case 0:
      o.ok = replies::ResEnable(r, reply);
      break;
    case 1:
      o.ok = replies::NetParams(r, reply);
      break;
    case 2:
      o.ok = replies::Dns(r, reply);
      break;
    case 3:
      o.ok = replies::ComBase(r, port, reply);
      break;
    case 4:
      o.ok = replies::ComNet(r, port, reply);
      break;
    case 5:
      o.ok = replies::ComNetComm(r, port, reply);
      break;
    case 6:
      o.ok = replies::ExtParams(r, reply);
      FUZZ_CHECK(r.ExtGroups.size() <= static_cast<std::size_t>(tavrel::kMaxExtGroups));
      break;
    case 7:  // device-wide writes and the firmware commands
      o.ok = replies::LengthIs(reply, wire::kStatusLength);
      o.status = replies::Status(reply);
      break;
    default:  // per-port writes
      o.ok = replies::LengthIs(reply, wire::kPortStatusLength);
      o.status = replies::PortStatus(reply);
      break;
  }
  o.fields = tavrel::fuzz::RecordFields(r);
  for (const PortParams& p : r.Ports) FUZZ_CHECK(p.ComNetSerhttp.back() == 0);
  FUZZ_CHECK(r.Ports.size() == static_cast<std::size_t>(ports));
  // A refused reply changes nothing, the extended groups included.
  if (!o.ok) FUZZ_CHECK(o.fields == before);
  return o;
}

std::size_t Capacity(int which) {
  static constexpr std::array<std::size_t, 9> kCapacities{
      wire::kStatusReplyCapacity,    wire::kNetParamsReplyCapacity, wire::kDnsReplyCapacity,
      wire::kComBaseReplyCapacity,   wire::kComNetReplyCapacity,    wire::kComNetCommReplyCapacity,
      wire::kExtParamsReplyCapacity, wire::kFirmwareReplyCapacity,  wire::kPortStatusReplyCapacity};
  return kCapacities[static_cast<std::size_t>(which)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavrel::fuzz::Input in(data, size);
  const int which = in.Byte() % 9;
  const std::uint8_t shape = in.Byte();
  const int ports = shape % (tavrel::kMaxPorts + 1);
  const auto port = static_cast<std::uint8_t>(shape >> 6);
  const std::span<const std::uint8_t> datagram = in.Rest();

  // The span exactly as long as the datagram: reading past it is what the sanitizer watches for.
  const Outcome exact = Decode(which, port, ports, datagram);

  // As the command functions hand it over: the receive buffer of the command's capacity, zero
  // after the datagram. A datagram longer than that fails the receive and is never decoded.
  const std::size_t capacity = Capacity(which);
  if (datagram.size() <= capacity) {
    std::vector<std::uint8_t> buffer(capacity, 0);
    std::copy(datagram.begin(), datagram.end(), buffer.begin());
    const Outcome padded = Decode(which, port, ports, buffer);
    FUZZ_CHECK(padded.ok == exact.ok);
    FUZZ_CHECK(padded.status == exact.status);
    FUZZ_CHECK(padded.fields == exact.fields);
  }
  return 0;
}
