#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/search_range.h"

// The terminal's argument parsers: they only read the words of a command line, so a parser can
// be tried on any input without anything being sent or written.
namespace tavrel::cli {

// Each command's usage, as its --help and its refusals of bad arguments print it: the first line
// is the synopsis that the command list shows too.
inline constexpr const char* kProbeUsage = "usage: tavrel-cli probe IP [--json]\n";
inline constexpr const char* kUnlockUsage =
    "usage: tavrel-cli unlock IP\n"
    "  (the password is read from standard input)\n";
inline constexpr const char* kSearchUsage =
    "usage: tavrel-cli search (--range A.B.C.D-A.B.C.E | --all) [--wait MS] [--json]\n";
inline constexpr const char* kExportUsage = "usage: tavrel-cli export IP FILE\n";
inline constexpr const char* kWriteUsage =
    "usage: tavrel-cli write IP... --from FILE [--keep-address] [--name NAME] [--mac MAC] [--jobs N] [--dry-run]\n"
    "  (the password is read from standard input, once for every device; --dry-run asks for none\n"
    "   and sends no write; more than one device needs --keep-address, so that each keeps its own\n"
    "   DevIp; --name gives every device that name; --mac is for one device, as 00-1A-2B-3C-4D-5E\n"
    "   or 00:1A:2B:3C:4D:5E; --jobs N devices at once, 32 by default)\n";
inline constexpr const char* kReadUsage = "usage: tavrel-cli read IP... [--jobs N] [--json]\n";
inline constexpr const char* kFirmwareUsage =
    "usage: tavrel-cli firmware PACKAGE.tqf IP... [--jobs N] [--json]\n"
    "  (the package and the addresses in any order: the one argument naming an existing file is\n"
    "   the package, every other one an address A.B.C.D; --jobs N devices at once, 32 by default)\n";
inline constexpr const char* kBackupUsage =
    "usage: tavrel-cli backup DIR (IP... | --range A.B.C.D-A.B.C.E | --all) [--wait MS] [--jobs N] [--json]\n"
    "  (each device's parameters go to DIR/<MAC>.ini, the list of devices to DIR/inventory.json)\n";
inline constexpr const char* kRestoreUsage =
    "usage: tavrel-cli restore DIR (IP... | --range A.B.C.D-A.B.C.E | --all) [--password-stdin] [--wait MS]\n"
    "                          [--jobs N] [--json]\n"
    "  (each device found whose MAC has a file DIR/<MAC>.ini gets that file written, its name\n"
    "   included; the unlock password comes from standard input with --password-stdin, otherwise\n"
    "   from the settings; devices without a file are listed and left alone)\n";
inline constexpr const char* kPasswdUsage =
    "usage: tavrel-cli passwd IP\n"
    "  (old, then new password on standard input, one a line)\n";
inline constexpr const char* kRestartUsage = "usage: tavrel-cli restart IP\n";
inline constexpr const char* kResetUsage = "usage: tavrel-cli reset IP --yes\n";
inline constexpr const char* kListenUsage = "usage: tavrel-cli listen [--port N] [--seconds S] [--json]\n";
inline constexpr const char* kVcomUsage = "usage: tavrel-cli vcom IP FILE [--com 3,4,...]\n";

inline constexpr int kDefaultSearchWaitMs = 1500;

using Mac = std::array<std::uint8_t, 6>;

// A device's dotted address; all ones and zero are refused, since a command aimed there would
// be a broadcast or go nowhere.
std::optional<std::uint32_t> ParseAddress(const std::string& text);
// Four decimal octets of at most three digits, nothing else.
std::optional<std::uint32_t> ParseDotted(std::string_view text);
// "A.B.C.D-A.B.C.E", both ends whole addresses; whether the range may be searched is checked apart.
std::optional<SearchRange> ParseRange(std::string_view text);
// A whole decimal number within [low, high], nothing else.
std::optional<long long> ParseNumber(std::string_view text, long long low, long long high);
// "3,4,10" or "COM3,COM4": COM numbers 1..254 in port order.
std::optional<std::vector<int>> ParseComList(std::string_view text);
// Six pairs of hex digits joined by one kind of separator, '-' or ':'.
std::optional<Mac> ParseMac(const std::string& text);

struct SearchArgs {
  std::optional<SearchRange> range;  // none: every local network
  int waitMs = kDefaultSearchWaitMs;
  bool json = false;
};

struct ListenArgs {
  std::optional<std::uint16_t> port;
  std::optional<long long> seconds;
  bool json = false;
};

struct VcomArgs {
  std::uint32_t address = 0;
  std::string file;
  std::optional<std::vector<int>> coms;
};

struct WriteArgs {
  std::vector<std::uint32_t> addresses;
  std::optional<std::string> file;
  std::optional<Mac> mac;
  std::optional<std::string> name;
  std::optional<int> jobs;
  bool keepAddress = false;
  bool dryRun = false;
};

struct ReadArgs {
  std::vector<std::uint32_t> addresses;
  std::optional<int> jobs;  // none: every device at once
  bool json = false;
};

struct FirmwareArgs {
  std::string package;
  std::vector<std::uint32_t> addresses;
  std::optional<int> jobs;
  bool json = false;
};

// The devices a fleet command works on: the addresses named, or those a search finds.
struct FleetTargets {
  std::vector<std::uint32_t> addresses;
  std::optional<SearchRange> range;
  bool all = false;
  int waitMs = kDefaultSearchWaitMs;

  bool Searched() const { return range.has_value() || all; }
};

struct BackupArgs {
  std::string dir;
  FleetTargets targets;
  std::optional<int> jobs;
  bool json = false;
};

struct RestoreArgs {
  std::string dir;
  FleetTargets targets;
  std::optional<int> jobs;
  bool passwordStdin = false;
  bool json = false;
};

// How many devices at once a --jobs option may ask for.
inline constexpr int kMaxJobs = 1024;

// Each returns the command's arguments, or nullopt after telling `err` what is wrong.
std::optional<SearchArgs> ParseSearchArgs(const std::vector<std::string>& args, std::ostream& err);
std::optional<ListenArgs> ParseListenArgs(const std::vector<std::string>& args, std::ostream& err);
std::optional<VcomArgs> ParseVcomArgs(const std::vector<std::string>& args, std::ostream& err);
std::optional<WriteArgs> ParseWriteArgs(const std::vector<std::string>& args, std::ostream& err);
std::optional<ReadArgs> ParseReadArgs(const std::vector<std::string>& args, std::ostream& err);
// Looks at the file system: an argument naming an existing regular file is the package.
std::optional<FirmwareArgs> ParseFirmwareArgs(const std::vector<std::string>& args, std::ostream& err);
std::optional<BackupArgs> ParseBackupArgs(const std::vector<std::string>& args, std::ostream& err);
std::optional<RestoreArgs> ParseRestoreArgs(const std::vector<std::string>& args, std::ostream& err);

}  // namespace tavrel::cli
