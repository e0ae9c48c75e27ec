#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// Values stored protected begin with this marker; anything else is a plain value as older
// settings files hold it.
inline constexpr std::string_view kProtectedMarker = "tvp1:";

// Protects a secret for the current user (a per-user random key with AES-256-GCM on Linux, the
// platform's data protection on Windows). nullopt when it cannot be protected: the caller then
// stores nothing rather than the clear text.
std::optional<std::string> ProtectSecret(std::string_view plain);

// A plain value is returned as it stands; a protected one is decrypted, or nullopt when it cannot
// be (another user's value, a lost key, a damaged value).
std::optional<std::string> UnprotectSecret(std::string_view stored);

}  // namespace tavrel
