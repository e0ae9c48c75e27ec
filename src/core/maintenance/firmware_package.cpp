#include "maintenance/firmware_package.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>

#include "base/ini_file.h"
#include "base/paths.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#else
#include <fstream>
#endif

namespace tavrel {
namespace {

constexpr std::size_t kImageKeyBytes = 24;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decrypts one region and checks that it ends in the eight padding bytes of value 8 a
// packager writes; the plain bytes before the padding go to `plain`.
bool DecryptRegion(const TripleDesKey& key, std::span<const std::uint8_t> region, std::span<std::uint8_t> plain) {
  std::array<std::uint8_t, kPackageHeadRegionBytes> clear{};
  const auto out = std::span(clear).first(region.size());
  const bool ok =
      TripleDesDecrypt(key, region, out) && std::all_of(out.end() - kPackagePaddingBytes, out.end(),
                                                        [](std::uint8_t b) { return b == kPackagePaddingBytes; });
  if (ok) std::copy_n(out.begin(), plain.size(), plain.begin());
  OPENSSL_cleanse(clear.data(), clear.size());
  return ok;
}

bool EncryptRegion(const TripleDesKey& key, std::span<const std::uint8_t> plain, std::span<std::uint8_t> region) {
  std::array<std::uint8_t, kPackageHeadRegionBytes> clear{};
  const auto in = std::span(clear).first(plain.size() + kPackagePaddingBytes);
  std::copy(plain.begin(), plain.end(), in.begin());
  std::fill(in.end() - kPackagePaddingBytes, in.end(), static_cast<std::uint8_t>(kPackagePaddingBytes));
  const bool ok = TripleDesEncrypt(key, in, region);
  OPENSSL_cleanse(clear.data(), clear.size());
  return ok;
}

PackageLoad Refused(std::string key) { return PackageLoad{std::move(key), {}}; }

// The whole file, or the refusal. Opened without blocking and checked on the open descriptor,
// so a path swapped for a FIFO between check and open cannot hang the caller.
PackageLoad ReadPackageBytes(const std::filesystem::path& path) {
  PackageLoad load;
#ifndef _WIN32
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Refused("IDS_OPEN_FIRMFILE_ERR");
  struct FdClose {
    int fd;
    ~FdClose() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return Refused("IDS_OPEN_FIRMFILE_ERR");
  const auto length = static_cast<std::uintmax_t>(info.st_size);
#else
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return Refused("IDS_OPEN_FIRMFILE_ERR");
  std::ifstream in(path, std::ios::binary);
  if (!in) return Refused("IDS_OPEN_FIRMFILE_ERR");
  const auto length = std::filesystem::file_size(path, ec);
  if (ec) return Refused("IDS_OPEN_FIRMFILE_ERR");
#endif
  if (length > kMaxPackageBytes) return Refused("IDS_FIRMFILE_SIZE_ERR");
  if (length < kMinPackageBytes) return Refused("IDS_FIRMFILE_TOO_SHORT");
  load.image.resize(static_cast<std::size_t>(length));
  std::size_t got = 0;
#ifndef _WIN32
  while (got < load.image.size()) {
    const ssize_t n = ::read(fd, load.image.data() + got, load.image.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
#else
  in.read(reinterpret_cast<char*>(load.image.data()), static_cast<std::streamsize>(load.image.size()));
  got = static_cast<std::size_t>(in.gcount());
#endif
  if (got < load.image.size()) return Refused("IDS_FIRMFILE_READ_ERR");
  return load;
}

}  // namespace

std::optional<TripleDesKey> ParsePackageKey(std::string_view hex) {
  if (hex.size() != 2 * std::tuple_size_v<TripleDesKey>) return std::nullopt;
  TripleDesKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int high = HexDigit(hex[2 * i]);
    const int low = HexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    key[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return key;
}

std::string PackageKeyToHex(const TripleDesKey& key) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(2 * key.size());
  for (std::uint8_t b : key) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 0x0F]);
  }
  return hex;
}

TripleDesKey DefaultPackageKey() {
  // The build refuses a value that is not 48 hex digits, so this always parses.
  return ParsePackageKey(TAVREL_DEFAULT_PACKAGE_KEY).value_or(TripleDesKey{});
}

std::optional<TripleDesKey> ConfiguredPackageKey() {
  const auto stored = IniFile::Load(SettingsPath()).Find("Firmware", "PackageKey");
  if (!stored) return DefaultPackageKey();
  return ParsePackageKey(*stored);
}

PackageLoad DecodePackage(std::span<const std::uint8_t> package, const TripleDesKey& packageKey) {
  const std::size_t length = package.size();
  if (length > kMaxPackageBytes) return Refused("IDS_FIRMFILE_SIZE_ERR");
  if (length < kMinPackageBytes) return Refused("IDS_FIRMFILE_TOO_SHORT");

  TripleDesKey imageKey{};
  if (!DecryptRegion(packageKey, package.last(kPackageKeyRegionBytes), std::span(imageKey).first(kImageKeyBytes))) {
    return Refused("IDS_FIRMFILE_KEY_ERR");
  }
  PackageLoad load;
  const std::size_t imageLength = length - kPackageOverheadBytes;
  load.image.resize(imageLength);
  const auto headRegion =
      package.subspan(length - kPackageKeyRegionBytes - kPackageHeadRegionBytes, kPackageHeadRegionBytes);
  const bool headOk = DecryptRegion(imageKey, headRegion, std::span(load.image).first(kFirmwareBlockBytes));
  OPENSSL_cleanse(imageKey.data(), imageKey.size());
  if (!headOk) return Refused("IDS_FIRMFILE_KEY_ERR");
  const auto middle = package.subspan(kFirmwareBlockBytes, imageLength - 2 * kFirmwareBlockBytes);
  std::copy(middle.begin(), middle.end(), load.image.begin() + kFirmwareBlockBytes);
  const auto tail = package.first(kFirmwareBlockBytes);
  std::copy(tail.begin(), tail.end(), load.image.end() - kFirmwareBlockBytes);
  return load;
}

PackageLoad LoadPackageFile(const std::filesystem::path& path, const TripleDesKey& packageKey) {
  PackageLoad file = ReadPackageBytes(path);
  if (!file.Ok()) return file;
  return DecodePackage(file.image, packageKey);
}

PackageLoad LoadFirmwarePackage(const std::filesystem::path& path) {
  const auto key = ConfiguredPackageKey();
  if (!key) return Refused("IDS_FIRMFILE_KEY_SETTING_ERR");
  return LoadPackageFile(path, *key);
}

std::optional<std::vector<std::uint8_t>> EncodePackage(std::span<const std::uint8_t> image,
                                                       const TripleDesKey& packageKey,
                                                       const std::optional<TripleDesKey>& imageKey) {
  if (image.size() < kMinFirmwareImageBytes || image.size() > kMaxFirmwareImageBytes) return std::nullopt;
  TripleDesKey key{};
  if (imageKey) {
    key = *imageKey;
  } else if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> package(image.size() + kPackageOverheadBytes);
  const auto last = image.last(kFirmwareBlockBytes);
  std::copy(last.begin(), last.end(), package.begin());
  const auto middle = image.subspan(kFirmwareBlockBytes, image.size() - 2 * kFirmwareBlockBytes);
  std::copy(middle.begin(), middle.end(), package.begin() + kFirmwareBlockBytes);
  const auto regions = std::span(package).last(kPackageHeadRegionBytes + kPackageKeyRegionBytes);
  const bool ok = EncryptRegion(key, image.first(kFirmwareBlockBytes), regions.first(kPackageHeadRegionBytes)) &&
                  EncryptRegion(packageKey, key, regions.last(kPackageKeyRegionBytes));
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok) return std::nullopt;
  return package;
}

}  // namespace tavrel
