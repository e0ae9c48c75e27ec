/*
 * Checks the encrypted firmware package in both directions and the loading of package files.
 * HandMadePackage builds the expected bytes from the layout, so DecodePackage and EncodePackage
 * are each held against it before they are tested against each other. The file tests then cover
 * length limits, file kinds and short reads through LoadPackageFile, and LoadFirmwarePackage adds
 * the choice of key from the settings file. Failures are compared by their text key, which does
 * not depend on the language.
 */
#include "maintenance/firmware_package.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <random>

#include "base/ini_file.h"
#include "base/paths.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The standard fixes the output of mt19937, so one seed gives the same bytes on each platform and
// a failure can be repeated. The cast keeps the low 8 bits of each draw.
Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

TripleDesKey KeyFrom(unsigned seed) {
  const Bytes bytes = RandomBytes(24, seed);
  TripleDesKey key{};
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

// Appends eight bytes of value 8, the PKCS#7 padding for input that already fills whole 8-byte
// blocks. That holds for the two uses here, 512 to 520 bytes and 24 to 32; another length would
// need a different pad.
Bytes Padded(std::span<const std::uint8_t> plain) {
  Bytes region(plain.size() + 8, 8);
  std::copy(plain.begin(), plain.end(), region.begin());
  return region;
}

// A package built straight from the layout with the cipher alone, independent of EncodePackage:
// last block, middle, encrypted first block plus padding, encrypted image key plus padding.
Bytes HandMadePackage(const Bytes& image, const TripleDesKey& imageKey, const TripleDesKey& packageKey) {
  // Needs n of at least 1024: below that the first and last 512 bytes overlap and the middle range
  // would run backwards. The 40 extra bytes are the two paddings of 8 plus the 24-byte image key.
  const std::size_t n = image.size();
  Bytes package(n + 40);
  std::copy(image.end() - 512, image.end(), package.begin());
  // The middle keeps its offset from the image. With n = 1024 the range is empty and nothing is
  // copied.
  std::copy(image.begin() + 512, image.end() - 512, package.begin() + 512);
  const Bytes head = Padded(std::span(image).first(512));
  // The encrypted head lies where the image's last block used to be, plus 8 bytes. For n = 1201 it
  // fills 689 to 1208, and the key region follows from 1209 to 1240, the end of the package.
  EXPECT_TRUE(TripleDesEncrypt(imageKey, head, std::span(package).subspan(n - 512, 520)));
  const Bytes keyRegion = Padded(imageKey);
  EXPECT_TRUE(TripleDesEncrypt(packageKey, keyRegion, std::span(package).last(32)));
  return package;
}

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class FirmwarePackageTest : public test::TempHome {
 protected:
  std::filesystem::path Write(const std::string& name, const Bytes& bytes) {
    const auto path = Home() / name;
    WriteBytes(path, AsText(bytes));
    return path;
  }
  // The ASSERT macros leave this helper and not the calling test, which goes on and fails at its
  // own checks.
  void SetPackageKeySetting(std::string_view value) {
    // create_directories returns false when the folder is already there, so that case is accepted
    // by the second test.
    ASSERT_TRUE(std::filesystem::create_directories(SettingsFolder()) || std::filesystem::exists(SettingsFolder()));
    ASSERT_TRUE(ProfileWriteString(SettingsPath(), "Firmware", "PackageKey", value));
  }
};

TEST_F(FirmwarePackageTest, AHandMadePackageDecodesToItsImage) {
  // The smallest size, one that is no multiple of 8, and one with a long middle part.
  for (const std::size_t n : {std::size_t{1024}, std::size_t{1201}, std::size_t{70'001}}) {
    const Bytes image = RandomBytes(n, static_cast<unsigned>(n));
    const Bytes package = HandMadePackage(image, KeyFrom(1), DefaultPackageKey());
    const PackageLoad load = DecodePackage(package, DefaultPackageKey());
    ASSERT_TRUE(load.Ok()) << n << ": " << load.errorKey;
    EXPECT_EQ(load.image, image) << n;
  }
}

TEST_F(FirmwarePackageTest, TheSmallestPackageIsTheDecryptedBlockThenTheFilesFirstBlock) {
  const Bytes image = RandomBytes(1024, 7);
  const Bytes package = HandMadePackage(image, KeyFrom(2), DefaultPackageKey());
  ASSERT_EQ(package.size(), 1064u);
  const PackageLoad load = DecodePackage(package, DefaultPackageKey());
  ASSERT_TRUE(load.Ok()) << load.errorKey;
  ASSERT_EQ(load.image.size(), 1024u);
  EXPECT_TRUE(std::equal(load.image.begin(), load.image.begin() + 512, image.begin()));
  // With no middle part the image's second half is the package's first block, stored as it is.
  EXPECT_TRUE(std::equal(load.image.begin() + 512, load.image.end(), package.begin()));
}

TEST_F(FirmwarePackageTest, EncodeFollowsTheLayout) {
  const Bytes image = RandomBytes(5000, 3);
  const TripleDesKey imageKey = KeyFrom(4);
  const TripleDesKey packageKey = KeyFrom(5);
  // Passing the image key makes the result repeatable, so it can be compared byte for byte. The
  // two keys differ, so using one in place of the other would show.
  const auto package = EncodePackage(image, packageKey, imageKey);
  ASSERT_TRUE(package);
  EXPECT_EQ(*package, HandMadePackage(image, imageKey, packageKey));
}

TEST_F(FirmwarePackageTest, DecodeInvertsEncodeAcrossTheWholeRangeOfLengths) {
  // Both ends, lengths that are no multiple of 8 or of 200, and one that is a multiple of 200.
  for (const std::size_t n : {std::size_t{1024}, std::size_t{1025}, std::size_t{1031}, std::size_t{1201},
                              std::size_t{2000}, std::size_t{65'537}, std::size_t{1'999'999}, std::size_t{2'000'000}}) {
    const Bytes image = RandomBytes(n, static_cast<unsigned>(n) + 11);
    const auto package = EncodePackage(image, DefaultPackageKey());
    ASSERT_TRUE(package) << n;
    EXPECT_EQ(package->size(), n + 40);
    const PackageLoad load = DecodePackage(*package, DefaultPackageKey());
    ASSERT_TRUE(load.Ok()) << n << ": " << load.errorKey;
    EXPECT_EQ(load.image, image) << n;
  }
}

TEST_F(FirmwarePackageTest, EveryPackageGetsAFreshImageKey) {
  const Bytes image = RandomBytes(1024, 9);
  const auto first = EncodePackage(image, DefaultPackageKey());
  const auto second = EncodePackage(image, DefaultPackageKey());
  ASSERT_TRUE(first && second);
  // The last 32 bytes hold the encrypted image key. Image and package key are the same in both
  // calls, so a difference here comes from the image key.
  EXPECT_NE(Bytes(first->end() - 32, first->end()), Bytes(second->end() - 32, second->end()));
  EXPECT_EQ(DecodePackage(*second, DefaultPackageKey()).image, image);
}

TEST_F(FirmwarePackageTest, EncodeRefusesImagesOutsideTheRange) {
  // One byte below and one byte above the accepted range of 1024 to 2,000,000.
  EXPECT_FALSE(EncodePackage(Bytes(1023), DefaultPackageKey()));
  EXPECT_FALSE(EncodePackage(Bytes(2'000'001), DefaultPackageKey()));
}

TEST_F(FirmwarePackageTest, DamageOrAWrongKeyIsRefusedByThePadding) {
  const Bytes image = RandomBytes(3000, 13);
  const auto good = EncodePackage(image, DefaultPackageKey());
  ASSERT_TRUE(good);
  const std::size_t L = good->size();  // NOLINT(readability-identifier-naming): short, as the table below uses it often
  struct Case {
    const char* what;
    std::size_t offset;
  };
  // For the 3000-byte image L is 3040. Offset 3008 is the first byte of the encrypted image key,
  // 3039 the last byte of that region and 3007 the last byte of the encrypted head before it.
  for (const Case c :
       {Case{"image key bytes", L - 32}, Case{"key block padding", L - 1}, Case{"head block padding", L - 33}}) {
    // Each case starts from a fresh copy, so the damage does not add up.
    Bytes damaged = *good;
    damaged[c.offset] ^= 0x5A;
    EXPECT_EQ(DecodePackage(damaged, DefaultPackageKey()).errorKey, "IDS_FIRMFILE_KEY_ERR") << c.what;
  }
  EXPECT_EQ(DecodePackage(*good, KeyFrom(99)).errorKey, "IDS_FIRMFILE_KEY_ERR");
}

TEST_F(FirmwarePackageTest, FileLengthLimits) {
  const auto smallest = EncodePackage(RandomBytes(1024, 1), DefaultPackageKey());
  ASSERT_TRUE(smallest);
  // One byte under the smallest package: 1063 instead of 1064.
  Bytes tooShort(smallest->begin() + 1, smallest->end());
  EXPECT_EQ(LoadPackageFile(Write("short.tqf", tooShort), DefaultPackageKey()).errorKey, "IDS_FIRMFILE_TOO_SHORT");
  EXPECT_EQ(LoadPackageFile(Write("empty.tqf", {}), DefaultPackageKey()).errorKey, "IDS_FIRMFILE_TOO_SHORT");

  const Bytes largest = RandomBytes(2'000'000, 2);
  const auto package = EncodePackage(largest, DefaultPackageKey());
  ASSERT_TRUE(package);
  ASSERT_EQ(package->size(), 2'000'040u);
  const PackageLoad load = LoadPackageFile(Write("largest.tqf", *package), DefaultPackageKey());
  ASSERT_TRUE(load.Ok()) << load.errorKey;
  EXPECT_EQ(load.image, largest);

  Bytes oversize = *package;
  // 2,000,041 bytes, one more than the largest package, which was accepted just above.
  oversize.push_back(0);
  EXPECT_EQ(LoadPackageFile(Write("oversize.tqf", oversize), DefaultPackageKey()).errorKey, "IDS_FIRMFILE_SIZE_ERR");
}

TEST_F(FirmwarePackageTest, OnlyARegularFileIsOpened) {
  EXPECT_EQ(LoadPackageFile(Home() / "missing.tqf", DefaultPackageKey()).errorKey, "IDS_OPEN_FIRMFILE_ERR");
  std::filesystem::create_directories(Home() / "folder.tqf");
  EXPECT_EQ(LoadPackageFile(Home() / "folder.tqf", DefaultPackageKey()).errorKey, "IDS_OPEN_FIRMFILE_ERR");
  EXPECT_EQ(LoadPackageFile("/dev/null", DefaultPackageKey()).errorKey, "IDS_OPEN_FIRMFILE_ERR");

  const auto fifo = Home() / "fifo.tqf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading waits until a writer appears, so the load runs on its own thread
  // and the test waits for it at most five seconds.
  auto load = std::async(std::launch::async, [&] { return LoadPackageFile(fifo, DefaultPackageKey()); });
  if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Blocked in open: a writer end lets it go, so the test fails instead of hanging.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    // A non-blocking open for writing fails at once when no reader is waiting, so there may be no
    // descriptor to close.
    if (writer >= 0) ::close(writer);
    ADD_FAILURE() << "opening a FIFO blocked";
  }
  EXPECT_EQ(load.get().errorKey, "IDS_OPEN_FIRMFILE_ERR");
}

TEST_F(FirmwarePackageTest, AFileThatYieldsLessThanItsLengthIsAReadError) {
  // Kernel attribute files claim a page of length and deliver a few bytes.
  const std::filesystem::path attribute = "/sys/devices/system/cpu/online";
  std::error_code ec;
  const auto size = std::filesystem::file_size(attribute, ec);
  // The claimed length has to pass the length limits, or the load would stop there and not reach
  // the read.
  if (ec || size < kMinPackageBytes || size > kMaxPackageBytes) GTEST_SKIP() << "no suitable kernel attribute file";
  EXPECT_EQ(LoadPackageFile(attribute, DefaultPackageKey()).errorKey, "IDS_FIRMFILE_READ_ERR");
}

TEST_F(FirmwarePackageTest, TheSettingsFileChoosesThePackageKey) {
  const Bytes image = RandomBytes(1500, 21);
  const TripleDesKey custom = KeyFrom(22);
  const auto customPackage = EncodePackage(image, custom);
  const auto defaultPackage = EncodePackage(image, DefaultPackageKey());
  ASSERT_TRUE(customPackage && defaultPackage);
  const auto customPath = Write("custom.tqf", *customPackage);
  const auto defaultPath = Write("default.tqf", *defaultPackage);

  EXPECT_EQ(ConfiguredPackageKey(), DefaultPackageKey());
  EXPECT_TRUE(LoadFirmwarePackage(defaultPath).Ok());
  EXPECT_EQ(LoadFirmwarePackage(customPath).errorKey, "IDS_FIRMFILE_KEY_ERR");

  // PackageKeyToHex writes upper case, so the digits are lowered to show that the setting is read
  // in either case.
  std::string lower = PackageKeyToHex(custom);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  SetPackageKeySetting(lower);
  EXPECT_EQ(ConfiguredPackageKey(), custom);
  const PackageLoad load = LoadFirmwarePackage(customPath);
  ASSERT_TRUE(load.Ok()) << load.errorKey;
  EXPECT_EQ(load.image, image);
  // The setting replaces the default key: a package made with the default is now refused, not
  // tried with both keys.
  EXPECT_EQ(LoadFirmwarePackage(defaultPath).errorKey, "IDS_FIRMFILE_KEY_ERR");

  // 47 digits. A setting that does not parse gives its own error and does not fall back to the
  // default key.
  SetPackageKeySetting(lower.substr(1));
  EXPECT_FALSE(ConfiguredPackageKey());
  EXPECT_EQ(LoadFirmwarePackage(customPath).errorKey, "IDS_FIRMFILE_KEY_SETTING_ERR");
}

TEST(PackageKeyText, OnlyFortyEightHexDigitsParse) {
  const std::string valid = "00112233445566778899AABBCCDDEEFF0123456789abcdef";
  const auto key = ParsePackageKey(valid);
  ASSERT_TRUE(key);
  EXPECT_EQ((*key)[0], 0x00);
  EXPECT_EQ((*key)[9], 0x99);
  EXPECT_EQ((*key)[23], 0xEF);
  EXPECT_EQ(PackageKeyToHex(*key), "00112233445566778899AABBCCDDEEFF0123456789ABCDEF");
  // The cases starting with G, a space and 0x are still 48 characters long, so a length check
  // alone would let them through; the others have 47, 49 and no characters.
  for (const std::string& bad : {valid.substr(1), valid + "0", "G" + valid.substr(1), " " + valid.substr(1),
                                 std::string("0x") + valid.substr(2), std::string()}) {
    EXPECT_FALSE(ParsePackageKey(bad)) << bad;
  }
  EXPECT_TRUE(ParsePackageKey(PackageKeyToHex(DefaultPackageKey())));
}

}  // namespace
}  // namespace tavrel
