#pragma once

#include <cstdint>
#include <span>

#include "protocol/device_record.h"

namespace tavrel {

class FlowHost;

// The device commands. Each sets the record's OperationName, exchanges one request on its Link
// and returns a CommandResult: 0 success; a write's status byte (2 = refused); 1 for a failure
// on this side with the reason in ResultText. The firmware commands return the exchange's own
// code when the exchange fails.

int SearchDevice(DeviceRecord& record);
int UnlockDevice(DeviceRecord& record);

int GetResEnable(DeviceRecord& record);
int GetNetParams(DeviceRecord& record);
int GetComBase(DeviceRecord& record, std::uint8_t port);
int GetComNet(DeviceRecord& record, std::uint8_t port);
int GetDns(DeviceRecord& record);
int GetComNetComm(DeviceRecord& record, std::uint8_t port);
int GetExtParams(DeviceRecord& record);

int SetDevName(DeviceRecord& record);
int SetMac(DeviceRecord& record);
int SetResEnable(DeviceRecord& record);
int SetIpAllocType(DeviceRecord& record);
int SetNetParams(DeviceRecord& record);
int SetIpReport(DeviceRecord& record);
int SetComBase(DeviceRecord& record, std::uint8_t port);
int SetComNet(DeviceRecord& record, std::uint8_t port);
int SetPassword(DeviceRecord& record);
int FactoryReset(DeviceRecord& record);
int SaveAndRestart(DeviceRecord& record);
int SetDns(DeviceRecord& record);
int SetComNetComm(DeviceRecord& record, std::uint8_t port);
int SetExtParams(DeviceRecord& record);

// Waits up to 9 s per try; an exchange failure also goes to the host's log (host may be null).
int EnterFirmwareUpdate(DeviceRecord& record, FlowHost* host);
int EraseFirmware(DeviceRecord& record);
int SendFirmwareData(DeviceRecord& record, std::uint8_t number, std::span<const std::uint8_t> chunk);
int EndFirmwareUpdate(DeviceRecord& record);

inline constexpr int kEnterUpdateTimeout = 9000;
inline constexpr int kEraseTimeout = 5000;

}  // namespace tavrel
