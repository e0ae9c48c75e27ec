#include "app/settings.h"

#include "app/secret_store.h"
#include "base/code_page.h"
#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "base/paths.h"
#include "base/secure_memory.h"

namespace tavrel {
namespace {

constexpr std::size_t kMaxAddressChars = 19;
// A protected value is much longer than the password it holds; the password limit applies to
// the decrypted text.
constexpr std::size_t kMaxStoredSecretChars = 999;

}  // namespace

AppSettings::~AppSettings() { SecureClear(unlockPassword); }

std::string DefaultUnlockPassword() { return TAVREL_DEFAULT_UNLOCK_PASSWORD; }

SettingsLoadResult LoadSettings(AppSettings& settings) {
  SettingsLoadResult result;
  const auto path = SettingsPath();
  const IniFile file = IniFile::Load(path);
  settings.allowMacChange = file.GetInt("CommnParam", "MacWrEnable", 0);
  settings.allowParamChange = file.GetInt("CommnParam", "DevParamWrEnable", 1);
  if (auto stored = file.Find("CommnParam", "DevRegSec")) {
    std::string value = Utf8Prefix(*stored, kMaxStoredSecretChars);
    SecureClear(*stored);
    if (auto plain = UnprotectSecret(value)) {
      std::string password = Utf8Prefix(*plain, kMaxPasswordChars);
      AssignSecret(settings.unlockPassword, password);
      SecureClear(password);
      if (value.starts_with(kProtectedMarker) && SecretKeyExposed()) {
        // The whole stored text, not the cut one, so that re-keying changes nothing else.
        ProtectAndStore(*plain, [&path](const std::string& renewed) {
          return ProfileWriteString(path, "CommnParam", "DevRegSec", renewed);
        });
      }
      SecureClear(*plain);
    } else {
      AssignSecret(settings.unlockPassword, DefaultUnlockPassword());
      result.passwordUnreadable = true;
    }
    SecureClear(value);
  } else {
    AssignSecret(settings.unlockPassword, DefaultUnlockPassword());
  }
  settings.lastAddAddress = TextToIp(file.GetString("DevAdd", "DevIp", "192.168.1.5", kMaxAddressChars));
  return result;
}

bool SaveSettings(const AppSettings& settings) {
  CreateSettingsFolder();
  const auto path = SettingsPath();
  bool ok = ProfileWriteString(path, "CommnParam", "MacWrEnable", std::to_string(settings.allowMacChange.load()));
  ok = ProfileWriteString(path, "CommnParam", "DevParamWrEnable", std::to_string(settings.allowParamChange)) && ok;
  ok = ProtectAndStore(settings.unlockPassword,
                       [&path](const std::string& protectedPassword) {
                         return ProfileWriteString(path, "CommnParam", "DevRegSec", protectedPassword);
                       }) &&
       ok;
  ok = ProfileWriteString(path, "DevAdd", "DevIp", IpToText(settings.lastAddAddress)) && ok;
  return ok;
}

}  // namespace tavrel
