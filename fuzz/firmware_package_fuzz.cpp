// The firmware package decoder. Random bytes almost never pass the padding check of the key
// region, so most inputs are first made into a valid package and then damaged where the input
// says: the decoder must give back the image or refuse, never anything in between.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "maintenance/firmware_package.h"

namespace {

using tavrel::TripleDesKey;

TripleDesKey KeyFrom(std::span<const std::uint8_t> bytes) {
  TripleDesKey key{};
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

bool IsRefusal(const tavrel::PackageLoad& load) {
  return load.errorKey == "IDS_FIRMFILE_KEY_ERR" || load.errorKey == "IDS_FIRMFILE_TOO_SHORT" ||
         load.errorKey == "IDS_FIRMFILE_SIZE_ERR";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavrel::fuzz::Input in(data, size);
  const std::uint8_t mode = in.Byte();

  if (mode % 3 == 0) {
    // The bytes as a package file under the built-in key, and the key text of the settings file.
    const auto package = in.Rest();
    const tavrel::PackageLoad load = tavrel::DecodePackage(package, tavrel::DefaultPackageKey());
    FUZZ_CHECK(load.Ok() ? load.image.size() + tavrel::kPackageOverheadBytes == package.size() : IsRefusal(load));
    const auto key =
        tavrel::ParsePackageKey(tavrel::fuzz::AsText(package.first(std::min<std::size_t>(48, package.size()))));
    if (key) FUZZ_CHECK(tavrel::ParsePackageKey(tavrel::PackageKeyToHex(*key)) == key);
    return 0;
  }

  const TripleDesKey packageKey = KeyFrom(in.Bytes(24));
  const TripleDesKey imageKey = KeyFrom(in.Bytes(24));
  const std::size_t at = in.Byte() | (in.Byte() << 8);
  const std::uint8_t flip = in.Byte();
  const auto body = in.Rest();
  // Images shorter than the smallest a package can hold are stretched with their own bytes.
  std::vector<std::uint8_t> image(body.begin(), body.end());
  if (image.empty()) image.push_back(mode);
  for (std::size_t i = 0; image.size() < tavrel::kMinFirmwareImageBytes; ++i) image.push_back(image[i]);

  const auto package = tavrel::EncodePackage(image, packageKey, imageKey);
  FUZZ_CHECK(package && package->size() == image.size() + tavrel::kPackageOverheadBytes);
  const tavrel::PackageLoad clean = tavrel::DecodePackage(*package, packageKey);
  FUZZ_CHECK(clean.Ok() && clean.image == image);

  if (mode % 3 == 2 && flip != 0) {
    std::vector<std::uint8_t> damaged = *package;
    const std::size_t position = damaged.size() - 1 - at % damaged.size();
    damaged[position] ^= flip;
    const tavrel::PackageLoad load = tavrel::DecodePackage(damaged, packageKey);
    if (load.Ok()) {
      // A change outside the encrypted regions passes through to the image as it stands.
      FUZZ_CHECK(load.image.size() == image.size());
      const auto differing = std::mismatch(load.image.begin(), load.image.end(), image.begin());
      FUZZ_CHECK(differing.first != load.image.end());
    } else {
      FUZZ_CHECK(load.errorKey == "IDS_FIRMFILE_KEY_ERR");
    }
  }
  return 0;
}
