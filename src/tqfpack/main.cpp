// tqfpack: builds a firmware package from a firmware image, for firmware teams and tests.
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ini_file.h"
#include "base/paths.h"
#include "maintenance/firmware_package.h"

namespace {

constexpr int kExitOk = 0;
// Work that was started and failed gives 1, a command line that cannot be used gives 2, so scripts
// can tell them apart.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: tqfpack IMAGE -o PACKAGE.tqf [--key HEX]\n"
    "\n"
    "Builds a firmware package from IMAGE (1,024 to 2,000,000 bytes) with a fresh random image\n"
    "key. --key gives the package key as 48 hex digits; without it the key of the settings\n"
    "file ([Firmware] PackageKey in CfgFiles/SysConfig.ini, in the folder that tavrel-cli\n"
    "--version names) is used, else the built-in one.\n";

// Returns the exit code so that callers can report and leave in one statement. An empty problem
// prints the usage text alone.
int Usage(std::string_view problem) {
  if (!problem.empty()) std::cerr << "tqfpack: " << problem << "\n\n";
  std::cerr << kUsage;
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<std::string> image;
  std::optional<std::string> output;
  std::optional<std::string> keyText;
  // Arguments are handled strictly in order: --help ends the run at once, but a bad argument ahead
  // of it is reported first.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return kExitOk;
    }
    if (arg == "-o" || arg == "--key") {
      // The next argument is taken as the value even if it starts with a dash, and a repeated
      // option overwrites the earlier value.
      if (i + 1 == args.size()) return Usage(arg + " needs a value");
      (arg == "-o" ? output : keyText) = args[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage("unknown option: " + arg);
    } else if (!image) {
      image = arg;
    } else {
      return Usage("unexpected argument: " + arg);
    }
  }
  if (!image || !output) return Usage("");

  std::optional<tavrel::TripleDesKey> key;
  if (keyText) {
    key = tavrel::ParsePackageKey(*keyText);
    if (!key) return Usage("--key must be 48 hex digits");
  } else {
    // Reached only without --key, so an explicit key works whatever the settings file holds. A
    // malformed key there is a failure, not a usage error, since the command line itself was fine.
    tavrel::InitPaths();
    key = tavrel::ConfiguredPackageKey();
    if (!key) {
      std::cerr << "tqfpack: [Firmware] PackageKey in " << tavrel::SettingsPath().string() << " is not 48 hex digits\n";
      return kExitFailed;
    }
  }

  const auto bytes = tavrel::ReadRegularFile(*image);
  if (!bytes) {
    std::cerr << "tqfpack: cannot read " << *image << " (missing, or not a regular file)\n";
    return kExitFailed;
  }
  // Both limits are themselves accepted sizes.
  if (bytes->size() < tavrel::kMinFirmwareImageBytes || bytes->size() > tavrel::kMaxFirmwareImageBytes) {
    std::cerr << "tqfpack: " << *image << " has " << bytes->size() << " bytes; an image has "
              << tavrel::kMinFirmwareImageBytes << " to " << tavrel::kMaxFirmwareImageBytes << "\n";
    return kExitFailed;
  }
  const std::vector<std::uint8_t> plain(bytes->begin(), bytes->end());
  const auto package = tavrel::EncodePackage(plain, *key);
  if (!package) {
    std::cerr << "tqfpack: encryption failed\n";
    return kExitFailed;
  }
  // The view borrows the package's bytes, so package must outlive the write. The output path is
  // first touched here, after encryption has succeeded, so earlier failures leave an existing file
  // alone.
  const std::string_view view(reinterpret_cast<const char*>(package->data()), package->size());
  if (!tavrel::ReplaceFileContents(*output, view)) {
    std::cerr << "tqfpack: cannot write " << *output << "\n";
    return kExitFailed;
  }
  return kExitOk;
}
