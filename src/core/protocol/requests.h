#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "protocol/device_record.h"

// Request encoders: record fields to frame bytes, nothing else.
namespace tavrel::requests {

using Frame = std::vector<std::uint8_t>;

Frame Search();
Frame Unlock(const DeviceRecord& record);
Frame SetDevName(const DeviceRecord& record);
Frame SetMac(const DeviceRecord& record);
Frame SetResEnable(const DeviceRecord& record);
Frame SetIpAllocType(const DeviceRecord& record);
Frame SetNetParams(const DeviceRecord& record);
Frame SetIpReport(const DeviceRecord& record);
Frame SetComBase(const DeviceRecord& record, std::uint8_t port);
Frame SetComNet(const DeviceRecord& record, std::uint8_t port);
Frame SetPassword(const DeviceRecord& record);
Frame FactoryReset();
Frame SaveAndRestart();
Frame SetDns(const DeviceRecord& record);
Frame SetComNetComm(const DeviceRecord& record, std::uint8_t port);
Frame SetExtParams(const DeviceRecord& record);
// A read without payload (0x81, 0x82, 0x86, 0xE1) or with the port index (0x83, 0x84, 0x87).
Frame Read(std::uint8_t code);
Frame PortRead(std::uint8_t code, std::uint8_t port);
Frame EnterFirmwareUpdate();
Frame EraseFirmware();
// At most 252 chunk bytes are taken, so the length byte fits.
Frame FirmwareData(std::uint8_t number, std::span<const std::uint8_t> chunk);
Frame EndFirmwareUpdate();

// The byte that makes the chunk's bytes add up to 0 modulo 256.
std::uint8_t FirmwareChecksum(std::span<const std::uint8_t> chunk);

}  // namespace tavrel::requests
