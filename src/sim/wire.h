/*
 * Fixes the command codes, status values and sizes of the wire format at compile time, and
 * supplies helpers that move numbers in and out of frames. The Put helpers append to a growing
 * buffer and the Get helpers read the same byte order back, so a value survives the round trip on
 * a host of either endianness. The readers take a bare pointer and check no length, so a caller
 * must first make sure that enough bytes are there.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The device's view of the command frame: FF, code, payload length, payload; numbers big-endian.
namespace kxsim::wire {

constexpr std::uint16_t kCommandPort = 64444;
constexpr std::uint8_t kStart = 0xFF;

constexpr std::uint8_t kUnlock = 0x02;
constexpr std::uint8_t kSetDevName = 0x03;
constexpr std::uint8_t kSetMac = 0x04;
constexpr std::uint8_t kSetResEnable = 0x05;
constexpr std::uint8_t kSetIpAllocType = 0x06;
constexpr std::uint8_t kSetNetParams = 0x07;
constexpr std::uint8_t kSetIpReport = 0x08;
constexpr std::uint8_t kSetComBase = 0x09;
constexpr std::uint8_t kSetComNet = 0x0A;
constexpr std::uint8_t kSetPassword = 0x0B;
constexpr std::uint8_t kFactoryReset = 0x0C;
constexpr std::uint8_t kSaveAndRestart = 0x0D;
constexpr std::uint8_t kSetDns = 0x0E;
constexpr std::uint8_t kSetComNetComm = 0x0F;
constexpr std::uint8_t kSetExtParams = 0x71;
constexpr std::uint8_t kSearch = 0x79;
// A read code cannot be computed from its write code: kSetComBase 0x09 pairs with 0x83, but
// kSetDns 0x0E with 0x86.
constexpr std::uint8_t kGetResEnable = 0x81;
constexpr std::uint8_t kGetNetParams = 0x82;
constexpr std::uint8_t kGetComBase = 0x83;
constexpr std::uint8_t kGetComNet = 0x84;
constexpr std::uint8_t kGetDns = 0x86;
constexpr std::uint8_t kGetComNetComm = 0x87;
constexpr std::uint8_t kGetExtParams = 0xE1;
constexpr std::uint8_t kEnterUpdate = 0xFA;
constexpr std::uint8_t kEraseFirmware = 0xFB;
constexpr std::uint8_t kFirmwareData = 0xFC;
constexpr std::uint8_t kEndUpdate = 0xFD;

// Status bytes of the status reply.
constexpr std::uint8_t kStatusOk = 0;
constexpr std::uint8_t kStatusRejected = 1;  // wrong password, malformed request, firmware step out of order
constexpr std::uint8_t kStatusLocked = 2;
constexpr std::uint8_t kStatusNoSuchPort = 3;

constexpr std::size_t kSearchReplySize = 26;
constexpr std::size_t kNameSize = 10;
constexpr std::size_t kVersionSize = 6;
constexpr std::size_t kPasswordSize = 12;
constexpr std::size_t kSerhttpSize = 30;
constexpr std::size_t kMaxExtGroups = 25;
constexpr std::size_t kMaxPorts = 63;

// Commands whose request and reply carry a port index in byte 3.
constexpr bool IsPerPort(std::uint8_t code) {
  return code == kGetComBase || code == kGetComNet || code == kGetComNetComm || code == kSetComBase ||
         code == kSetComNet || code == kSetComNetComm;
}

// kCommandPort, 64444 or 0xFBBC, is appended as FB, then BC; the casts keep the low eight bits.
inline void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline std::uint16_t GetU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// The bytes are widened before the shift because a first byte of 0x80 or more, promoted to a plain
// int, would run into the sign bit.
inline std::uint32_t GetU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

constexpr bool IsLoopback(std::uint32_t address) { return address >> 24 == 127; }

}  // namespace kxsim::wire
