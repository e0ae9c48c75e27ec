#pragma once

#include <string>
#include <string_view>

#include "protocol/device_record.h"

namespace tavrel::cli {

// A JSON string literal, quotes included; control characters are escaped.
std::string JsonString(std::string_view utf8);

// One device as a JSON object on one line: CurrentIp, DisplayName, DevName, DevMac, DevVersion,
// PortCount, ExtKind.
std::string DeviceJson(const DeviceRecord& record);

}  // namespace tavrel::cli
