#include "sim/device_logic.h"

#include <algorithm>
#include <string_view>

#include "sim/wire.h"

namespace kxsim {

using namespace wire;

namespace {

bool PayloadIs(std::span<const std::uint8_t> payload, std::string_view textWithZero) {
  return payload.size() == textWithZero.size() &&
         std::equal(payload.begin(), payload.end(), textWithZero.begin(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

// The bytes of a zero-terminated request text, at most `limit` of them.
std::string TextUpToZero(std::span<const std::uint8_t> bytes, std::size_t limit) {
  auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  std::string text(bytes.begin(), end);
  if (text.size() > limit) text.resize(limit);
  return text;
}

void PutText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

std::vector<std::uint8_t> ReplyHead(std::uint8_t code, std::size_t payloadLength) {
  std::vector<std::uint8_t> reply{kStart, code, static_cast<std::uint8_t>(payloadLength)};
  reply.reserve(3 + payloadLength);
  return reply;
}

// Payload length every fixed-size write must carry; -1 for the variable ones.
int FixedWriteLength(std::uint8_t code) {
  switch (code) {
    case kSetMac:
      return 6;
    case kSetResEnable:
    case kSetIpAllocType:
      return 1;
    case kSetNetParams:
      return 12;
    case kSetIpReport:
      return 7;
    case kSetComBase:
      return 6;
    case kSetComNet:
      return 11;
    case kSetDns:
      return 8;
    case kSetComNetComm:
      return 32;
    default:
      return -1;
  }
}

bool WriteLengthValid(std::uint8_t code, std::span<const std::uint8_t> payload) {
  switch (code) {
    case kSetDevName:
      return payload.size() <= kNameSize;
    case kSetPassword:
      return !payload.empty() && payload.size() <= kPasswordSize + 1;
    case kSetExtParams:
      return !payload.empty() && payload[0] <= kMaxExtGroups && payload.size() == 1 + 10 * std::size_t{payload[0]};
    default:
      return static_cast<int>(payload.size()) == FixedWriteLength(code);
  }
}

}  // namespace

DeviceSettings NormalizeSettings(DeviceSettings settings) {
  settings.portCount = std::min<std::uint8_t>(settings.portCount, kMaxPorts);
  settings.extKind = std::min<std::uint8_t>(settings.extKind, 3);
  settings.ports.resize(settings.portCount);
  if (settings.extGroups.size() > kMaxExtGroups) settings.extGroups.resize(kMaxExtGroups);
  if (settings.name.size() > kNameSize) settings.name.resize(kNameSize);
  if (settings.version.size() > kVersionSize) settings.version.resize(kVersionSize);
  if (settings.password.size() > kPasswordSize) settings.password.resize(kPasswordSize);
  return settings;
}

std::vector<std::uint8_t> StatusReply(std::uint8_t code, std::span<const std::uint8_t> payload, std::uint8_t status) {
  if (IsPerPort(code) && !payload.empty()) return {kStart, code, 2, payload[0], status};
  return {kStart, code, 1, status};
}

DeviceLogic::DeviceLogic(const DeviceSettings& factory, bool firmwareAnyOrder)
    : factory_(NormalizeSettings(factory)),
      running_(factory_),
      pending_(factory_),
      firmwareAnyOrder_(firmwareAnyOrder) {}

Outcome DeviceLogic::Handle(std::span<const std::uint8_t> request) {
  if (request.size() < 3 || request[0] != kStart) return {};
  const std::uint8_t code = request[1];
  const auto payload = request.subspan(3);
  const bool framed = request[2] == payload.size();
  const auto rejected = [&] { return Outcome{StatusReply(code, payload, kStatusRejected)}; };

  switch (code) {
    case kSearch:
      // A discovery probe that is not the exact search request is not for us: stay silent.
      if (!framed || !PayloadIs(payload, std::string_view("search\0", 7))) return {};
      return {SearchReply()};
    case kGetResEnable:
    case kGetNetParams:
    case kGetDns:
    case kGetExtParams:
      if (!framed || !payload.empty()) return rejected();
      return Read(code);
    case kGetComBase:
    case kGetComNet:
    case kGetComNetComm:
      if (!framed || payload.size() != 1) return rejected();
      return ReadPort(code, payload[0]);
    case kUnlock:
      if (!framed) return rejected();
      return Unlock(payload);
    case kSetDevName:
    case kSetMac:
    case kSetResEnable:
    case kSetIpAllocType:
    case kSetNetParams:
    case kSetIpReport:
    case kSetComBase:
    case kSetComNet:
    case kSetPassword:
    case kSetDns:
    case kSetComNetComm:
    case kSetExtParams:
      if (locked_) return {StatusReply(code, payload, kStatusLocked)};
      if (!framed || !WriteLengthValid(code, payload)) return rejected();
      return Write(code, payload);
    case kFactoryReset:
      if (!framed || !PayloadIs(payload, std::string_view("reset\0", 6))) return rejected();
      return {StatusReply(code, payload, kStatusOk), RestartKind::Factory};
    case kSaveAndRestart:
      if (!framed || !PayloadIs(payload, std::string_view("saver\0", 6))) return rejected();
      return {StatusReply(code, payload, kStatusOk), RestartKind::Save};
    case kEnterUpdate:
    case kEraseFirmware:
    case kFirmwareData:
    case kEndUpdate:
      if (!framed) return rejected();
      return Firmware(code, payload);
    default:
      // Codes the device does not know get no answer.
      return {};
  }
}

Outcome DeviceLogic::Read(std::uint8_t code) const {
  const DeviceSettings& s = running_;
  std::vector<std::uint8_t> reply;
  switch (code) {
    case kGetResEnable:
      reply = ReplyHead(code, 1);
      reply.push_back(s.resEnable);
      break;
    case kGetNetParams:
      reply = ReplyHead(code, 20);
      reply.push_back(s.ipAllocType);
      PutU32(reply, s.devIp);
      PutU32(reply, s.devIpMask);
      PutU32(reply, s.devIpGate);
      PutU32(reply, s.reportServerIp);
      PutU16(reply, s.reportServerPort);
      reply.push_back(s.reportServerTime);
      break;
    case kGetDns:
      reply = ReplyHead(code, 8);
      PutU32(reply, s.dnsServer1);
      PutU32(reply, s.dnsServer2);
      break;
    default:  // kGetExtParams
      reply = ReplyHead(code, 1 + 10 * s.extGroups.size());
      reply.push_back(static_cast<std::uint8_t>(s.extGroups.size()));
      for (const ExtGroupState& g : s.extGroups) {
        reply.push_back(g.used);
        reply.push_back(g.workType);
        PutU16(reply, g.localPort);
        PutU32(reply, g.remoteIp);
        PutU16(reply, g.remotePort);
      }
      break;
  }
  return {reply};
}

Outcome DeviceLogic::ReadPort(std::uint8_t code, std::uint8_t index) const {
  const std::uint8_t request[] = {index};
  if (index >= running_.portCount) return {StatusReply(code, request, kStatusNoSuchPort)};
  const PortState& p = running_.ports[index];
  std::vector<std::uint8_t> reply;
  switch (code) {
    case kGetComBase:
      reply = ReplyHead(code, 5);
      reply.insert(reply.end(), {index, p.comBtv, p.comDataLen, p.comStop, p.comCheck});
      break;
    case kGetComNet:
      reply = ReplyHead(code, 11);
      reply.insert(reply.end(), {index, p.comNetMode, p.comNetLive});
      PutU16(reply, p.comNetPort);
      PutU32(reply, p.comNetServerIp);
      PutU16(reply, p.comNetServerPort);
      break;
    default:  // kGetComNetComm
      reply = ReplyHead(code, 2 + kSerhttpSize);
      reply.insert(reply.end(), {index, p.comNetServerType});
      reply.insert(reply.end(), p.comNetSerhttp.begin(), p.comNetSerhttp.end());
      break;
  }
  return {reply};
}

Outcome DeviceLogic::Unlock(std::span<const std::uint8_t> payload) {
  // The request carries up to 13 password bytes and a zero; the device compares the first 12,
  // which is all a password set through the device can hold.
  if (payload.empty() || payload.size() > kPasswordSize + 2) return {StatusReply(kUnlock, payload, kStatusRejected)};
  // A wrong password also closes a device that was open, so the device agrees with the client's view.
  locked_ = TextUpToZero(payload, kPasswordSize) != running_.password;
  return {StatusReply(kUnlock, payload, locked_ ? kStatusRejected : kStatusOk)};
}

Outcome DeviceLogic::Write(std::uint8_t code, std::span<const std::uint8_t> payload) {
  DeviceSettings& s = pending_;
  const std::uint8_t* p = payload.data();
  if (IsPerPort(code) && payload[0] >= s.portCount) return {StatusReply(code, payload, kStatusNoSuchPort)};
  switch (code) {
    case kSetDevName:
      s.name = TextUpToZero(payload, kNameSize);
      break;
    case kSetMac:
      std::copy(payload.begin(), payload.end(), s.mac.begin());
      break;
    case kSetResEnable:
      s.resEnable = p[0];
      break;
    case kSetIpAllocType:
      s.ipAllocType = p[0];
      break;
    case kSetNetParams:
      s.devIp = GetU32(p);
      s.devIpMask = GetU32(p + 4);
      s.devIpGate = GetU32(p + 8);
      break;
    case kSetIpReport:
      s.reportServerIp = GetU32(p);
      s.reportServerPort = GetU16(p + 4);
      s.reportServerTime = p[6];
      break;
    case kSetComBase: {
      // Byte 1 is a filler without a counterpart in the read reply.
      PortState& port = s.ports[p[0]];
      port.comBtv = p[2];
      port.comDataLen = p[3];
      port.comStop = p[4];
      port.comCheck = p[5];
      break;
    }
    case kSetComNet: {
      PortState& port = s.ports[p[0]];
      port.comNetMode = p[1];
      port.comNetLive = p[2];
      port.comNetPort = GetU16(p + 3);
      port.comNetServerIp = GetU32(p + 5);
      port.comNetServerPort = GetU16(p + 9);
      break;
    }
    case kSetPassword:
      s.password = TextUpToZero(payload, kPasswordSize);
      break;
    case kSetDns:
      s.dnsServer1 = GetU32(p);
      s.dnsServer2 = GetU32(p + 4);
      break;
    case kSetComNetComm: {
      PortState& port = s.ports[p[0]];
      port.comNetServerType = p[1];
      std::copy(p + 2, p + 2 + kSerhttpSize, port.comNetSerhttp.begin());
      break;
    }
    default: {  // kSetExtParams
      s.extGroups.assign(p[0], ExtGroupState{});
      for (std::size_t i = 0; i < s.extGroups.size(); ++i) {
        const std::uint8_t* g = p + 1 + 10 * i;
        s.extGroups[i] = {g[0], g[1], GetU16(g + 2), GetU32(g + 4), GetU16(g + 8)};
      }
      break;
    }
  }
  return {StatusReply(code, payload, kStatusOk)};
}

Outcome DeviceLogic::Firmware(std::uint8_t code, std::span<const std::uint8_t> payload) {
  const auto status = [&](std::uint8_t value) { return Outcome{StatusReply(code, payload, value)}; };
  switch (code) {
    case kEnterUpdate:
      if (!PayloadIs(payload, std::string_view("update\0", 7))) return status(kStatusRejected);
      updateMode_ = true;
      erased_ = false;
      nextPacket_ = 0;
      lastPacket_.clear();
      recentNumbers_.clear();
      image_.clear();
      return status(kStatusOk);
    case kEraseFirmware:
      if (!updateMode_ || !payload.empty()) return status(kStatusRejected);
      erased_ = true;
      return status(kStatusOk);
    case kFirmwareData:
      return FirmwareData(payload);
    default: {  // kEndUpdate
      if (!updateMode_ || !payload.empty()) return status(kStatusRejected);
      updateMode_ = false;
      ++firmwareUpdates_;
      Outcome outcome = status(kStatusOk);
      outcome.restart = RestartKind::Firmware;
      outcome.firmwareCompleted = true;
      return outcome;
    }
  }
}

Outcome DeviceLogic::FirmwareData(std::span<const std::uint8_t> payload) {
  const auto status = [&](std::uint8_t value) { return Outcome{StatusReply(kFirmwareData, payload, value)}; };
  // Payload: number, chunk length L, L chunk bytes, checksum.
  if (!updateMode_ || !erased_ || payload.size() < 3 || payload.size() != std::size_t{payload[1]} + 3) {
    return status(kStatusRejected);
  }
  const auto chunk = payload.subspan(2, payload[1]);
  std::uint8_t sum = payload.back();
  for (std::uint8_t b : chunk) sum = static_cast<std::uint8_t>(sum + b);
  if (sum != 0) return status(kStatusRejected);
  if (firmwareAnyOrder_) {
    // Numbers wrap after 255, so only a number seen among the last few packets is a repeat.
    constexpr std::size_t kRecent = 8;
    if (std::find(recentNumbers_.begin(), recentNumbers_.end(), payload[0]) != recentNumbers_.end()) {
      return status(kStatusOk);
    }
    image_.insert(image_.end(), chunk.begin(), chunk.end());
    recentNumbers_.push_back(payload[0]);
    if (recentNumbers_.size() > kRecent) recentNumbers_.erase(recentNumbers_.begin());
    return status(kStatusOk);
  }
  // A packet sent again because our answer was lost is acknowledged without being written twice.
  if (!lastPacket_.empty() && std::equal(payload.begin(), payload.end(), lastPacket_.begin(), lastPacket_.end())) {
    return status(kStatusOk);
  }
  if (payload[0] != nextPacket_) return status(kStatusRejected);
  image_.insert(image_.end(), chunk.begin(), chunk.end());
  lastPacket_.assign(payload.begin(), payload.end());
  nextPacket_ = static_cast<std::uint8_t>(nextPacket_ + 1);
  return status(kStatusOk);
}

void DeviceLogic::FinishRestart(RestartKind kind) {
  if (kind == RestartKind::Save) running_ = pending_;
  if (kind == RestartKind::Factory) running_ = factory_;
  pending_ = running_;
  locked_ = true;
  updateMode_ = false;
  erased_ = false;
}

std::vector<std::uint8_t> DeviceLogic::SearchReply() const {
  std::vector<std::uint8_t> reply = ReplyHead(kSearch, kSearchReplySize - 3);
  reply.insert(reply.end(), running_.mac.begin(), running_.mac.end());
  reply.push_back(static_cast<std::uint8_t>((running_.portCount & 0x3F) | running_.extKind << 6));
  PutText(reply, running_.name, kNameSize);
  PutText(reply, running_.version, kVersionSize);
  return reply;
}

}  // namespace kxsim
