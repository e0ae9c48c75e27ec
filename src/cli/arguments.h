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
inline constexpr const char* kReadUsage = "usage: tavrel-cli read IP... [--json]\n";
inline constexpr const char* kExportUsage = "usage: tavrel-cli export IP FILE\n";
inline constexpr const char* kWriteUsage =
    "usage: tavrel-cli write IP --from FILE [--mac MAC] [--dry-run]\n"
    "  (the password is read from standard input; --dry-run asks for none and sends no write;\n"
    "   MAC as 00-1A-2B-3C-4D-5E or 00:1A:2B:3C:4D:5E)\n";
inline constexpr const char* kPasswdUsage =
    "usage: tavrel-cli passwd IP\n"
    "  (old, then new password on standard input, one a line)\n";
inline constexpr const char* kRestartUsage = "usage: tavrel-cli restart IP\n";
inline constexpr const char* kResetUsage = "usage: tavrel-cli reset IP --yes\n";
inline constexpr const char* kFirmwareUsage = "usage: tavrel-cli firmware IP PACKAGE.tqf\n";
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
  bool dryRun = false;
};

// Each returns the command's arguments, or nullopt after telling `err` what is wrong.
std::optional<SearchArgs> ParseSearchArgs(const std::vector<std::string>& args, std::ostream& err);
std::optional<ListenArgs> ParseListenArgs(const std::vector<std::string>& args, std::ostream& err);
std::optional<VcomArgs> ParseVcomArgs(const std::vector<std::string>& args, std::ostream& err);
std::optional<WriteArgs> ParseWriteArgs(const std::vector<std::string>& args, std::ostream& err);

}  // namespace tavrel::cli
