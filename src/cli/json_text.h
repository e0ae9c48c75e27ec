#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/device_record.h"

namespace tavrel::cli {

// A JSON string literal, quotes included; control characters are escaped.
std::string JsonString(std::string_view utf8);

// One device as a JSON object on one line: CurrentIp, DisplayName, DevName, DevMac, DevVersion,
// PortCount, ExtKind.
std::string DeviceJson(const DeviceRecord& record);

// A device that could not be asked, as a JSON object on one line: the address asked for, and the
// record's OperationName and ResultText (taken after MakeResultText), which say what failed and
// why: {"CurrentIp":..,"Failed":true,"OperationName":..,"ResultText":..}.
std::string FailureJson(std::uint32_t address, const DeviceRecord& record);

}  // namespace tavrel::cli
