#pragma once

#include <string>

#include "app/flow_host.h"
#include "protocol/device_record.h"

namespace tavrel {

// Copies the password into the record's UnlockPwd, sends UnlockDevice and logs
// IDS_UNLOCKDEV_SUCC or IDS_UNLOCKDEV_FAILED. `ready` is clear while it runs. Returns the
// command result.
int RunUnlock(DeviceRecord& record, const std::string& password, FlowHost& host);

}  // namespace tavrel
