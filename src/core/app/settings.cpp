#include "app/settings.h"

#include <filesystem>
#include <system_error>

#include "app/secret_store.h"
#include "base/code_page.h"
#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "base/paths.h"

namespace tavrel {
namespace {

constexpr std::size_t kMaxAddressChars = 19;
// A protected value is much longer than the password it holds; the password limit applies to
// the decrypted text.
constexpr std::size_t kMaxStoredSecretChars = 999;

}  // namespace

std::string DefaultUnlockPassword() { return TAVREL_DEFAULT_UNLOCK_PASSWORD; }

SettingsLoadResult LoadSettings(AppSettings& settings) {
  SettingsLoadResult result;
  const IniFile file = IniFile::Load(SettingsPath());
  settings.allowMacChange = file.GetInt("CommnParam", "MacWrEnable", 0);
  settings.allowParamChange = file.GetInt("CommnParam", "DevParamWrEnable", 1);
  if (const auto stored = file.Find("CommnParam", "DevRegSec")) {
    const std::string value = Utf8Prefix(*stored, kMaxStoredSecretChars);
    if (const auto plain = UnprotectSecret(value)) {
      settings.unlockPassword = Utf8Prefix(*plain, kMaxPasswordChars);
    } else {
      settings.unlockPassword = DefaultUnlockPassword();
      result.passwordUnreadable = true;
    }
  } else {
    settings.unlockPassword = DefaultUnlockPassword();
  }
  settings.lastAddAddress = TextToIp(file.GetString("DevAdd", "DevIp", "192.168.1.5", kMaxAddressChars));
  return result;
}

bool SaveSettings(const AppSettings& settings) {
  std::error_code ec;
  std::filesystem::create_directory(SettingsFolder(), ec);
  const auto path = SettingsPath();
  bool ok = ProfileWriteString(path, "CommnParam", "MacWrEnable", std::to_string(settings.allowMacChange.load()));
  ok = ProfileWriteString(path, "CommnParam", "DevParamWrEnable", std::to_string(settings.allowParamChange)) && ok;
  if (const auto protectedPassword = ProtectSecret(settings.unlockPassword)) {
    ok = ProfileWriteString(path, "CommnParam", "DevRegSec", *protectedPassword) && ok;
  } else {
    ok = false;
  }
  ok = ProfileWriteString(path, "DevAdd", "DevIp", IpToText(settings.lastAddAddress)) && ok;
  return ok;
}

}  // namespace tavrel
