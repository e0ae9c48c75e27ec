#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace tavrel {

// The in-memory copies of the program-wide settings that the main window owns.
// The password is overwritten when the copies go, so that it does not linger in freed memory.
struct AppSettings {
  ~AppSettings();

  std::atomic<int> allowMacChange{0};  // read by the write worker while the window may replace it
  int allowParamChange = 1;
  std::string unlockPassword;
  std::uint32_t lastAddAddress = 0;
};

inline constexpr std::size_t kMaxPasswordChars = 19;

std::string DefaultUnlockPassword();

struct SettingsLoadResult {
  // The stored password was protected for another user or with a lost, damaged or replaced key;
  // the default is used.
  bool passwordUnreadable = false;
};

// Loading also protects the password again when the key that opened it could be read by other
// users, so that a fresh private key replaces that key without the password being lost.
SettingsLoadResult LoadSettings(AppSettings& settings);

// Creates the settings folder when missing, then writes the four keys. Returns false when a key
// could not be written (or the password could not be protected, in which case it is not written).
bool SaveSettings(const AppSettings& settings);

}  // namespace tavrel
