// The settings loader with its protected password: the input is the settings file. What loads
// must be saved and load again unchanged (a saved password comes back through its protection),
// and the secret store must give back what it protected and survive any stored value.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/secret_store.h"
#include "app/settings.h"
#include "base/code_page.h"
#include "base/paths.h"
#include "fuzz_support.h"

namespace {

// A fixed key instead of a random one, so that seeds holding a protected password decrypt.
constexpr std::array<std::uint8_t, 32> kKey{'t', 'a', 'v', 'r', 'e', 'l', '-', 'f', 'u', 'z', 'z',
                                            '-', 'k', 'e', 'y', '-', 0,   1,   2,   3,   4,   5,
                                            6,   7,   8,   9,   10,  11,  12,  13,  14,  15};

void WriteKeyFile() {
  const auto folder = tavrel::fuzz::PrivateHome::Path() / "tavrel";
  std::filesystem::create_directories(folder);
  const auto file = folder / "secret.key";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::write(fd, kKey.data(), kKey.size()) == static_cast<ssize_t>(kKey.size()));
  ::close(fd);
}

struct Loaded {
  tavrel::SettingsLoadResult result;
  int allowMacChange = 0;
  int allowParamChange = 0;
  std::string unlockPassword;
  std::uint32_t lastAddAddress = 0;

  bool operator==(const Loaded& o) const {
    return allowMacChange == o.allowMacChange && allowParamChange == o.allowParamChange &&
           unlockPassword == o.unlockPassword && lastAddAddress == o.lastAddAddress;
  }
};

Loaded Load(tavrel::AppSettings& settings) {
  Loaded l;
  l.result = tavrel::LoadSettings(settings);
  l.allowMacChange = settings.allowMacChange;
  l.allowParamChange = settings.allowParamChange;
  l.unlockPassword = settings.unlockPassword;
  l.lastAddAddress = settings.lastAddAddress;
  FUZZ_CHECK(tavrel::Utf8Length(l.unlockPassword) <= tavrel::kMaxPasswordChars);
  if (l.result.passwordUnreadable) FUZZ_CHECK(l.unlockPassword == tavrel::DefaultUnlockPassword());
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::filesystem::create_directories(tavrel::fuzz::PrivateHome::Path() / "CfgFiles");
  WriteKeyFile();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  tavrel::fuzz::WriteFile(tavrel::SettingsPath(), bytes);

  tavrel::AppSettings first;
  const Loaded loaded = Load(first);
  FUZZ_CHECK(tavrel::SaveSettings(first));
  tavrel::AppSettings second;
  const Loaded reloaded = Load(second);
  FUZZ_CHECK(!reloaded.result.passwordUnreadable);
  FUZZ_CHECK(reloaded == loaded);

  // The store on its own: any stored text is refused or decrypted, never read past; a secret it
  // protected comes back byte for byte.
  const std::string_view text = tavrel::fuzz::AsText(bytes);
  static_cast<void>(tavrel::UnprotectSecret(std::string(tavrel::kProtectedMarker) + std::string(text)));
  const std::string secret(text.substr(0, 64));
  const auto stored = tavrel::ProtectSecret(secret);
  FUZZ_CHECK(stored.has_value());
  FUZZ_CHECK(tavrel::UnprotectSecret(*stored) == secret);
  return 0;
}
