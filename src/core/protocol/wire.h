#pragma once

#include <cstddef>
#include <cstdint>

// Command codes, reply capacities and reply length bytes of the device protocol.
namespace tavrel::wire {

inline constexpr std::uint8_t kStart = 0xFF;

enum Code : std::uint8_t {
  kUnlock = 0x02,
  kSetDevName = 0x03,
  kSetMac = 0x04,
  kSetResEnable = 0x05,
  kSetIpAllocType = 0x06,
  kSetNetParams = 0x07,
  kSetIpReport = 0x08,
  kSetComBase = 0x09,
  kSetComNet = 0x0A,
  kSetPassword = 0x0B,
  kFactoryReset = 0x0C,
  kSaveAndRestart = 0x0D,
  kSetDns = 0x0E,
  kSetComNetComm = 0x0F,
  kSetExtParams = 0x71,
  kSearch = 0x79,
  kGetResEnable = 0x81,
  kGetNetParams = 0x82,
  kGetComBase = 0x83,
  kGetComNet = 0x84,
  kGetDns = 0x86,
  kGetComNetComm = 0x87,
  kGetExtParams = 0xE1,
  kEnterFirmwareUpdate = 0xFA,
  kEraseFirmware = 0xFB,
  kFirmwareData = 0xFC,
  kEndFirmwareUpdate = 0xFD,
};

inline constexpr std::size_t kStatusReplyCapacity = 4;      // device-wide writes
inline constexpr std::size_t kPortStatusReplyCapacity = 5;  // per-port writes
inline constexpr std::size_t kFirmwareReplyCapacity = 6;
inline constexpr std::size_t kSearchReplyCapacity = 26;
inline constexpr std::size_t kNetParamsReplyCapacity = 23;
inline constexpr std::size_t kComBaseReplyCapacity = 8;
inline constexpr std::size_t kComNetReplyCapacity = 14;
inline constexpr std::size_t kDnsReplyCapacity = 11;
inline constexpr std::size_t kComNetCommReplyCapacity = 35;
inline constexpr std::size_t kExtParamsReplyCapacity = 255;

inline constexpr std::uint8_t kStatusLength = 1;
inline constexpr std::uint8_t kPortStatusLength = 2;
inline constexpr std::uint8_t kSearchLength = 23;
inline constexpr std::uint8_t kNetParamsLength = 20;
inline constexpr std::uint8_t kComBaseLength = 5;
inline constexpr std::uint8_t kComNetLength = 11;
inline constexpr std::uint8_t kDnsLength = 8;
inline constexpr std::uint8_t kComNetCommLength = 32;

inline constexpr std::size_t kMaxFirmwareChunk = 252;
inline constexpr std::size_t kServerNameBytes = 30;

}  // namespace tavrel::wire
