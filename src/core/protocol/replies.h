#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "protocol/device_record.h"

// Reply decoders: bytes to record fields, nothing else. Each takes the reply buffer as received
// (zero-filled after the datagram); bytes past the end of the span read as zero. Those that
// check return false, leaving the record unchanged, when byte 2 is not the expected length or
// a per-port reply names another port.
namespace tavrel::replies {

bool LengthIs(std::span<const std::uint8_t> reply, std::uint8_t lengthByte);
bool PortReplyMatches(std::span<const std::uint8_t> reply, std::uint8_t lengthByte, std::uint8_t port);
std::uint8_t Status(std::span<const std::uint8_t> reply);      // byte 3 of a status reply
std::uint8_t PortStatus(std::span<const std::uint8_t> reply);  // byte 4 of a per-port status reply

bool ResEnable(DeviceRecord& record, std::span<const std::uint8_t> reply);
bool NetParams(DeviceRecord& record, std::span<const std::uint8_t> reply);
bool Dns(DeviceRecord& record, std::span<const std::uint8_t> reply);
bool ComBase(DeviceRecord& record, std::uint8_t port, std::span<const std::uint8_t> reply);
bool ComNet(DeviceRecord& record, std::uint8_t port, std::span<const std::uint8_t> reply);
bool ComNetComm(DeviceRecord& record, std::uint8_t port, std::span<const std::uint8_t> reply);
// Drops the record's groups first, as the device's answer replaces them whatever it holds.
bool ExtParams(DeviceRecord& record, std::span<const std::uint8_t> reply);

}  // namespace tavrel::replies
