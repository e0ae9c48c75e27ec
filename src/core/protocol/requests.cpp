#include "protocol/requests.h"

#include <algorithm>
#include <string_view>

#include "protocol/wire.h"

namespace tavrel::requests {
namespace {

class FrameBuilder {
 public:
  explicit FrameBuilder(std::uint8_t code) : frame_{wire::kStart, code, 0} {}
  FrameBuilder& U8(std::uint8_t v) {
    frame_.push_back(v);
    return *this;
  }
  FrameBuilder& U16(std::uint16_t v) { return U8(static_cast<std::uint8_t>(v >> 8)).U8(static_cast<std::uint8_t>(v)); }
  FrameBuilder& U32(std::uint32_t v) {
    return U16(static_cast<std::uint16_t>(v >> 16)).U16(static_cast<std::uint16_t>(v));
  }
  FrameBuilder& Bytes(std::span<const std::uint8_t> bytes) {
    frame_.insert(frame_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  FrameBuilder& Text(std::string_view text) {
    for (char c : text) U8(static_cast<std::uint8_t>(c));
    return *this;
  }
  Frame Done() {
    frame_[2] = static_cast<std::uint8_t>(frame_.size() - 3);
    return std::move(frame_);
  }

 private:
  Frame frame_;
};

// The bytes of a zero-padded field up to its first zero, at most `limit`.
std::span<const std::uint8_t> FieldText(std::span<const std::uint8_t> field, std::size_t limit) {
  const auto end =
      std::find(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(std::min(limit, field.size())), 0);
  return field.first(static_cast<std::size_t>(end - field.begin()));
}

const PortParams& PortOf(const DeviceRecord& record, std::uint8_t port) {
  static const PortParams kEmpty{};
  return port < record.Ports.size() ? record.Ports[port] : kEmpty;
}

}  // namespace

Frame Search() { return FrameBuilder(wire::kSearch).Text("search").U8(0).Done(); }

Frame Unlock(const DeviceRecord& record) {
  return FrameBuilder(wire::kUnlock).Bytes(FieldText(record.UnlockPwd, 13)).U8(0).Done();
}

Frame SetDevName(const DeviceRecord& record) {
  return FrameBuilder(wire::kSetDevName).Bytes(FieldText(record.DevName, 10)).Done();
}

Frame SetMac(const DeviceRecord& record) { return FrameBuilder(wire::kSetMac).Bytes(record.DevMac).Done(); }

Frame SetResEnable(const DeviceRecord& record) { return FrameBuilder(wire::kSetResEnable).U8(record.ResEnable).Done(); }

Frame SetIpAllocType(const DeviceRecord& record) {
  return FrameBuilder(wire::kSetIpAllocType).U8(record.IpAllocType).Done();
}

Frame SetNetParams(const DeviceRecord& record) {
  return FrameBuilder(wire::kSetNetParams).U32(record.DevIp).U32(record.DevIpMask).U32(record.DevIpGate).Done();
}

Frame SetIpReport(const DeviceRecord& record) {
  return FrameBuilder(wire::kSetIpReport)
      .U32(record.ReportServerIp)
      .U16(record.ReportServerPort)
      .U8(record.ReportServerTime)
      .Done();
}

Frame SetComBase(const DeviceRecord& record, std::uint8_t port) {
  const PortParams& p = PortOf(record, port);
  // The zero after the index has no counterpart in the read reply.
  return FrameBuilder(wire::kSetComBase)
      .U8(port)
      .U8(0)
      .U8(p.ComBtv)
      .U8(p.ComDataLen)
      .U8(p.ComStop)
      .U8(p.ComCheck)
      .Done();
}

Frame SetComNet(const DeviceRecord& record, std::uint8_t port) {
  const PortParams& p = PortOf(record, port);
  return FrameBuilder(wire::kSetComNet)
      .U8(port)
      .U8(p.ComNetMode)
      .U8(p.ComNetLive)
      .U16(p.ComNetPort)
      .U32(p.ComNetServerIp)
      .U16(p.ComNetServerPort)
      .Done();
}

Frame SetPassword(const DeviceRecord& record) {
  return FrameBuilder(wire::kSetPassword).Bytes(FieldText(record.UnlockPwd, 12)).U8(0).Done();
}

Frame FactoryReset() { return FrameBuilder(wire::kFactoryReset).Text("reset").U8(0).Done(); }

Frame SaveAndRestart() { return FrameBuilder(wire::kSaveAndRestart).Text("saver").U8(0).Done(); }

Frame SetDns(const DeviceRecord& record) {
  return FrameBuilder(wire::kSetDns).U32(record.DnsServer1).U32(record.DnsServer2).Done();
}

Frame SetComNetComm(const DeviceRecord& record, std::uint8_t port) {
  const PortParams& p = PortOf(record, port);
  return FrameBuilder(wire::kSetComNetComm)
      .U8(port)
      .U8(p.ComNetServerType)
      .Bytes(std::span(p.ComNetSerhttp).first(wire::kServerNameBytes))
      .Done();
}

Frame SetExtParams(const DeviceRecord& record) {
  FrameBuilder frame(wire::kSetExtParams);
  const std::size_t count = std::min<std::size_t>(record.ExtGroups.size(), kMaxExtGroups);
  frame.U8(static_cast<std::uint8_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const ExtGroup& g = record.ExtGroups[i];
    frame.U8(static_cast<std::uint8_t>(g.Used)).U8(g.WorkType).U16(g.LocalPort).U32(g.RemoteIp).U16(g.RemotePort);
  }
  return frame.Done();
}

Frame Read(std::uint8_t code) { return FrameBuilder(code).Done(); }

Frame PortRead(std::uint8_t code, std::uint8_t port) { return FrameBuilder(code).U8(port).Done(); }

Frame EnterFirmwareUpdate() { return FrameBuilder(wire::kEnterFirmwareUpdate).Text("update").U8(0).Done(); }

Frame EraseFirmware() { return FrameBuilder(wire::kEraseFirmware).Done(); }

Frame FirmwareData(std::uint8_t number, std::span<const std::uint8_t> chunk) {
  const auto bytes = chunk.first(std::min(chunk.size(), wire::kMaxFirmwareChunk));
  return FrameBuilder(wire::kFirmwareData)
      .U8(number)
      .U8(static_cast<std::uint8_t>(bytes.size()))
      .Bytes(bytes)
      .U8(FirmwareChecksum(bytes))
      .Done();
}

Frame EndFirmwareUpdate() { return FrameBuilder(wire::kEndFirmwareUpdate).Done(); }

std::uint8_t FirmwareChecksum(std::span<const std::uint8_t> chunk) {
  std::uint8_t sum = 0;
  for (std::uint8_t b : chunk) sum = static_cast<std::uint8_t>(sum + b);
  return static_cast<std::uint8_t>(0x100 - sum);
}

}  // namespace tavrel::requests
