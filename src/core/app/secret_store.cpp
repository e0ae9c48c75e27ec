#include "app/secret_store.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "base/paths.h"
#include "base/secure_memory.h"

#ifdef _WIN32
#include <windows.h>
#include <dpapi.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>
#endif

namespace fs = std::filesystem;

namespace tavrel {
namespace {

constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const std::vector<unsigned char>& data) {
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  if (i + 1 == data.size()) {
    const unsigned v = data[i] << 16;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == data.size()) {
    const unsigned v = (data[i] << 16) | (data[i + 1] << 8);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::vector<unsigned char>> Base64Decode(std::string_view text) {
  std::vector<unsigned char> out;
  unsigned buffer = 0;
  int bits = 0;
  std::size_t padding = 0;
  for (char c : text) {
    if (c == '=') {
      ++padding;
      continue;
    }
    if (padding > 0) return std::nullopt;
    const auto pos = kBase64.find(c);
    if (pos == std::string_view::npos) return std::nullopt;
    buffer = (buffer << 6) | static_cast<unsigned>(pos);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<unsigned char>((buffer >> bits) & 0xFF));
    }
  }
  if (padding > 2) return std::nullopt;
  return out;
}

#ifndef _WIN32
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
constexpr std::string_view kAssociatedData = "tavrel unlock password";
constexpr const char* kKeyName = "secret.key";
constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kGroupAndOthers = 077;
constexpr int kTempNameTries = 8;

// A key in memory, overwritten when it goes.
struct Key {
  std::array<unsigned char, kKeyBytes> bytes{};

  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() { SecureClear(bytes.data(), bytes.size()); }
};

// A file descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The same folder in every path mode, so that a portable copy can read what the installed
// program protected.
fs::path KeyFolder() { return UserConfigFolder(); }

// The key's folder, opened once so that every later step acts on this one folder even if its
// path is changed meanwhile. Only a folder of the user's own is used, since whoever owns it can
// remove or swap the key at will. `forWriting` makes a missing folder 0700 and takes group and
// other rights off an existing one before a key goes into it.
Descriptor OpenKeyFolder(bool forWriting) {
  const fs::path folder = KeyFolder();
  if (folder.empty()) return Descriptor{};
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.Valid() && errno == ENOENT && forWriting) {
    std::error_code ec;
    fs::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), kPrivateFolder) != 0 && errno != EEXIST) return Descriptor{};
    dir = Descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  struct stat info {};
  if (!dir.Valid() || ::fstat(dir.Get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    return Descriptor{};
  }
  // A folder that cannot be tightened still holds a private key file, so a failure is ignored.
  if (forWriting && (info.st_mode & kGroupAndOthers) != 0) (void)::fchmod(dir.Get(), info.st_mode & kPrivateFolder);
  return dir;
}

enum class KeyState {
  kMissing,
  kPrivate,
  kExposed,   // intact and the user's, but others may read it
  kUnusable,  // damaged, a symlink, not a regular file or not the user's: to be replaced
  kFailed,    // could not be read for a reason that may pass (no descriptors, an I/O error)
};

KeyState ReadKeyAt(int dir, Key& key) {
  // Non-blocking, so that a FIFO in the key's place cannot hang the open.
  const Descriptor file(::openat(dir, kKeyName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.Valid()) {
    if (errno == ENOENT) return KeyState::kMissing;
    // ELOOP is a symlink; a file the user may not read is, as a rule, someone else's.
    return errno == ELOOP || errno == EACCES || errno == EPERM ? KeyState::kUnusable : KeyState::kFailed;
  }
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) return KeyState::kFailed;
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_size != static_cast<off_t>(kKeyBytes)) {
    return KeyState::kUnusable;
  }
  std::size_t done = 0;
  while (done < kKeyBytes) {
    const ssize_t got = ::read(file.Get(), key.bytes.data() + done, kKeyBytes - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return KeyState::kFailed;
    if (got == 0) return KeyState::kUnusable;
    done += static_cast<std::size_t>(got);
  }
  return (info.st_mode & kGroupAndOthers) != 0 ? KeyState::kExposed : KeyState::kPrivate;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// A fresh key, written complete under a temporary name beside the key before it takes the key's
// name, so that no reader ever finds half a key. The temporary file goes unless committed.
class StagedKey {
 public:
  explicit StagedKey(int dir) : dir_(dir) {
    if (RAND_bytes(key_.bytes.data(), static_cast<int>(kKeyBytes)) != 1) return;
    for (int attempt = 0; attempt < kTempNameTries && !written_; ++attempt) {
      std::array<unsigned char, 6> suffix{};
      if (RAND_bytes(suffix.data(), static_cast<int>(suffix.size())) != 1) return;
      name_ = std::string(".") + kKeyName + ".";
      for (unsigned char byte : suffix) {
        name_ += "0123456789abcdef"[byte >> 4];
        name_ += "0123456789abcdef"[byte & 15];
      }
      const Descriptor file(
          ::openat(dir_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFile));
      if (!file.Valid()) {
        if (errno == EEXIST) continue;
        return;
      }
      // The umask may have taken rights off; the key must be readable by the user alone.
      if (::fchmod(file.Get(), kPrivateFile) != 0 || !WriteAll(file.Get(), key_.bytes.data(), kKeyBytes) ||
          ::fsync(file.Get()) != 0) {
        ::unlinkat(dir_, name_.c_str(), 0);
        return;
      }
      written_ = true;
    }
  }
  StagedKey(const StagedKey&) = delete;
  StagedKey& operator=(const StagedKey&) = delete;
  ~StagedKey() {
    if (written_ && !committed_) ::unlinkat(dir_, name_.c_str(), 0);
  }

  bool Written() const { return written_; }
  const Key& Bytes() const { return key_; }

  // Renaming replaces whatever holds the key's name (a symlink, someone else's file) itself,
  // never the file it points to.
  bool Replace() {
    if (!written_ || ::renameat(dir_, name_.c_str(), dir_, kKeyName) != 0) return false;
    committed_ = true;
    return true;
  }

  // Takes the key's name only while it is free; false with EEXIST when another process has just
  // made a key, which is then the one to use.
  bool Create() {
    if (!written_ || ::linkat(dir_, name_.c_str(), dir_, kKeyName, 0) != 0) return false;
    ::unlinkat(dir_, name_.c_str(), 0);
    committed_ = true;
    return true;
  }

 private:
  int dir_;
  Key key_;
  std::string name_;
  bool written_ = false;
  bool committed_ = false;
};

std::optional<std::string> Encrypt(const Key& key, std::string_view plain) {
  std::vector<unsigned char> blob(kNonceBytes + plain.size() + kTagBytes);
  if (RAND_bytes(blob.data(), static_cast<int>(kNonceBytes)) != 1) return std::nullopt;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  const bool ok =
      ctx != nullptr && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.bytes.data(), blob.data()) == 1 &&
      EVP_EncryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kAssociatedData.data()),
                        static_cast<int>(kAssociatedData.size())) == 1 &&
      EVP_EncryptUpdate(ctx, blob.data() + kNonceBytes, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx, blob.data() + kNonceBytes + len, &len) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                          blob.data() + kNonceBytes + plain.size()) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  return std::string(kProtectedMarker) + Base64Encode(blob);
}

std::optional<std::string> Decrypt(const Key& key, const std::vector<unsigned char>& blob) {
  const std::size_t cipherBytes = blob.size() - kNonceBytes - kTagBytes;
  std::vector<unsigned char> plain(cipherBytes + 1);
  std::vector<unsigned char> tag(blob.end() - static_cast<std::ptrdiff_t>(kTagBytes), blob.end());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  bool ok = ctx != nullptr && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.bytes.data(), blob.data()) == 1 &&
            EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kAssociatedData.data()),
                              static_cast<int>(kAssociatedData.size())) == 1 &&
            EVP_DecryptUpdate(ctx, plain.data(), &len, blob.data() + kNonceBytes, static_cast<int>(cipherBytes)) == 1;
  const int total = len;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag.data()) == 1 &&
       EVP_DecryptFinal_ex(ctx, plain.data() + total, &len) == 1;
  EVP_CIPHER_CTX_free(ctx);
  std::optional<std::string> result;
  if (ok) result.emplace(reinterpret_cast<const char*>(plain.data()), cipherBytes);
  SecureClear(plain.data(), plain.size());
  return result;
}
#endif

}  // namespace

#ifdef _WIN32
bool ProtectAndStore(std::string_view plain, const std::function<bool(const std::string&)>& store) {
  DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, L"tavrel", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
  std::vector<unsigned char> bytes(out.pbData, out.pbData + out.cbData);
  LocalFree(out.pbData);
  return store(std::string(kProtectedMarker) + Base64Encode(bytes));
}

std::optional<std::string> UnprotectSecret(std::string_view stored) {
  if (stored.substr(0, kProtectedMarker.size()) != kProtectedMarker) return std::string(stored);
  auto bytes = Base64Decode(stored.substr(kProtectedMarker.size()));
  if (!bytes) return std::nullopt;
  DATA_BLOB in{static_cast<DWORD>(bytes->size()), bytes->data()};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return std::nullopt;
  }
  std::string plain(reinterpret_cast<char*>(out.pbData), out.cbData);
  SecureClear(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return plain;
}

// The data protection key belongs to the user's account; there is no file to expose.
bool SecretKeyExposed() { return false; }
#else
bool ProtectAndStore(std::string_view plain, const std::function<bool(const std::string&)>& store) {
  const Descriptor dir = OpenKeyFolder(true);
  if (!dir.Valid()) return false;
  Key current;
  const KeyState state = ReadKeyAt(dir.Get(), current);
  if (state == KeyState::kPrivate) {
    const auto value = Encrypt(current, plain);
    return value && store(*value);
  }
  if (state == KeyState::kFailed) return false;
  StagedKey fresh(dir.Get());
  if (!fresh.Written()) return false;
  if (state == KeyState::kExposed) {
    // The old key still opens what is stored until the new value is stored under the fresh one.
    const auto value = Encrypt(fresh.Bytes(), plain);
    return value && store(*value) && fresh.Replace();
  }
  // A missing or unusable key opens nothing, so the fresh one takes its place first.
  const bool placed = state == KeyState::kMissing ? fresh.Create() : fresh.Replace();
  if (!placed) {
    if (state != KeyState::kMissing || errno != EEXIST) return false;
    Key theirs;
    if (ReadKeyAt(dir.Get(), theirs) != KeyState::kPrivate) return false;
    const auto value = Encrypt(theirs, plain);
    return value && store(*value);
  }
  const auto value = Encrypt(fresh.Bytes(), plain);
  return value && store(*value);
}

std::optional<std::string> UnprotectSecret(std::string_view stored) {
  if (stored.substr(0, kProtectedMarker.size()) != kProtectedMarker) return std::string(stored);
  const auto blob = Base64Decode(stored.substr(kProtectedMarker.size()));
  if (!blob || blob->size() < kNonceBytes + kTagBytes) return std::nullopt;
  const Descriptor dir = OpenKeyFolder(false);
  if (!dir.Valid()) return std::nullopt;
  Key key;
  const KeyState state = ReadKeyAt(dir.Get(), key);
  if (state != KeyState::kPrivate && state != KeyState::kExposed) return std::nullopt;
  return Decrypt(key, *blob);
}

bool SecretKeyExposed() {
  const Descriptor dir = OpenKeyFolder(false);
  Key key;
  return dir.Valid() && ReadKeyAt(dir.Get(), key) == KeyState::kExposed;
}
#endif

std::optional<std::string> ProtectSecret(std::string_view plain) {
  std::optional<std::string> result;
  if (!ProtectAndStore(plain, [&result](const std::string& value) {
        result = value;
        return true;
      })) {
    return std::nullopt;
  }
  return result;
}

}  // namespace tavrel
