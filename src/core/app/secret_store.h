#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// Values stored protected begin with this marker; anything else is a plain value as older
// settings files hold it.
inline constexpr std::string_view kProtectedMarker = "tvp1:";

// Protects a secret for the current user (a per-user random key with AES-256-GCM on Linux, the
// platform's data protection on Windows) and hands the protected value to `store`, which keeps
// it and reports whether it could. On Linux a key that is missing, damaged, a symlink, not the
// user's own or readable by others is replaced by a fresh private one, which takes the old
// key's place only once `store` has succeeded: a failed store leaves what was stored before as
// readable as it was. False when the secret could not be protected (nothing is then handed to
// `store`, never the clear text) or when `store` or the key's replacement failed.
bool ProtectAndStore(std::string_view plain, const std::function<bool(const std::string&)>& store);

// The protected form of `plain`, for a caller that keeps it itself; the key is made or replaced
// at once as above. nullopt when it cannot be protected.
std::optional<std::string> ProtectSecret(std::string_view plain);

// A plain value is returned as it stands; a protected one is decrypted, or nullopt when it cannot
// be (another user's value, a lost, damaged or replaced key, a damaged value).
std::optional<std::string> UnprotectSecret(std::string_view stored);

// True when the key that protects the stored values is intact but can be read by other users:
// values it protects should be protected again (ProtectAndStore) so that a fresh key replaces it.
bool SecretKeyExposed();

}  // namespace tavrel
