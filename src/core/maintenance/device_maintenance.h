#pragma once

#include <cstddef>
#include <string>

#include "app/flow_host.h"
#include "protocol/device_record.h"

namespace tavrel {

// The password dialog accepts a confirmation of at most this many characters; the device keeps
// the first 12 bytes of a new password.
inline constexpr std::size_t kMaxNewPasswordChars = 13;

// The short maintenance sequences. Each blocks for its commands' exchanges, logs its outcome
// through the host and leaves `ready` alone; asking the user first (the password twice, the
// factory-reset warning) is the caller's part.

// Unlocks with the old password, sets the new one (the device keeps its first 12 bytes) and,
// when that worked, saves and restarts. A refused old password is the one line
// IDS_OLDPWD_CHECK_FAILED + ResultText and nothing else is sent. Returns 0 on success, else the
// failing command's result.
int ChangePassword(DeviceRecord& record, const std::string& oldPassword, const std::string& newPassword,
                   FlowHost& host);

// Saves and restarts, logging one of two fixed texts that no language file replaces.
int RestartDevice(DeviceRecord& record, FlowHost& host);

// Restores the factory settings, then saves and restarts. A failing FactoryReset logs
// IDS_RESET_ERR once and sends no save.
int ResetDevice(DeviceRecord& record, FlowHost& host);

}  // namespace tavrel
