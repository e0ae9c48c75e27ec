#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "maintenance/triple_des.h"

namespace tavrel {

// A package is the image with its first and last 512-byte blocks exchanged; the block moved to
// the end is encrypted with a per-package image key, and that key, encrypted with the package
// key, closes the file. Both encrypted regions end in eight padding bytes of value 8.
inline constexpr std::size_t kFirmwareBlockBytes = 512;
inline constexpr std::size_t kPackagePaddingBytes = 8;
inline constexpr std::size_t kPackageKeyRegionBytes = 24 + kPackagePaddingBytes;                    // 32
inline constexpr std::size_t kPackageHeadRegionBytes = kFirmwareBlockBytes + kPackagePaddingBytes;  // 520
inline constexpr std::size_t kPackageOverheadBytes = 40;
inline constexpr std::size_t kMaxFirmwareImageBytes = 2'000'000;
inline constexpr std::size_t kMinFirmwareImageBytes = 2 * kFirmwareBlockBytes;
inline constexpr std::size_t kMaxPackageBytes = kMaxFirmwareImageBytes + kPackageOverheadBytes;
inline constexpr std::size_t kMinPackageBytes = kMinFirmwareImageBytes + kPackageOverheadBytes;

// The outcome of loading a package: the image, or the language key of the message that refuses
// it. The window shows that text in a box with the caption IDS_FAILED and the error icon.
struct PackageLoad {
  std::string errorKey;  // empty on success
  std::vector<std::uint8_t> image;

  bool Ok() const { return errorKey.empty(); }
};

// Exactly 48 hex digits (either case), nothing else.
std::optional<TripleDesKey> ParsePackageKey(std::string_view hex);
std::string PackageKeyToHex(const TripleDesKey& key);

// The key built in at configure time (TAVREL_DEFAULT_PACKAGE_KEY).
TripleDesKey DefaultPackageKey();
// SysConfig.ini [Firmware] PackageKey when present, else the built-in key; nullopt when the
// setting is present but not 48 hex digits, since guessing would decode every package wrongly.
std::optional<TripleDesKey> ConfiguredPackageKey();

// Checks the length and decodes a package already in memory. A wrong package key or a damaged
// key block shows as padding other than eight bytes of 8 in one of the two regions.
PackageLoad DecodePackage(std::span<const std::uint8_t> package, const TripleDesKey& packageKey);

// Reads and decodes a package file. Only a regular file is read, so a FIFO, a device or a folder
// is refused at once instead of blocking. Refusals: IDS_OPEN_FIRMFILE_ERR (cannot be opened or
// not a regular file), IDS_FIRMFILE_SIZE_ERR (image over 2,000,000 bytes),
// IDS_FIRMFILE_TOO_SHORT (under 1,064 bytes), IDS_FIRMFILE_READ_ERR (fewer bytes read than
// the file's length), IDS_FIRMFILE_KEY_ERR (padding wrong).
PackageLoad LoadPackageFile(const std::filesystem::path& path, const TripleDesKey& packageKey);
// The same with the configured package key; IDS_FIRMFILE_KEY_SETTING_ERR when the setting is
// malformed.
PackageLoad LoadFirmwarePackage(const std::filesystem::path& path);

// The inverse of DecodePackage. Without an image key a fresh random one is drawn. nullopt when
// the image is shorter than 1,024 or longer than 2,000,000 bytes, or no random key could be had.
std::optional<std::vector<std::uint8_t>> EncodePackage(std::span<const std::uint8_t> image,
                                                       const TripleDesKey& packageKey,
                                                       const std::optional<TripleDesKey>& imageKey = std::nullopt);

}  // namespace tavrel
