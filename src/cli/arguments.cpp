/*
 * Turns the words after a tavrel-cli command into a filled argument struct, or into a message on
 * `err` and an empty optional. Small value parsers at the top judge one word and print nothing;
 * the command parsers walk the list and add the reason and the usage text. The index `i` is the
 * cursor they share with the helpers: whoever consumes an option's value advances it, so the
 * loop's own step then lands on the next option. Rules that span several words, such as a missing
 * file or two ways of naming devices, wait until the loop has seen them all, which leaves the
 * order of options free.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>
#include <ostream>

#include "base/ipv4_text.h"
#include "fleet/device_backup.h"
#include "tools/virtual_com_file.h"

namespace tavrel::cli {

// Zero is refused along with kNoneAddress, so a caller that gets a value never has to test for
// either again.
std::optional<std::uint32_t> ParseAddress(const std::string& text) {
  const std::uint32_t address = TextToIp(text);
  if (address == kNoneAddress || address == 0) return std::nullopt;
  return address;
}

// The range text must name whole addresses, so that 255.255.255.255 reaches the range check
// rather than failing as "not an address".
std::optional<std::uint32_t> ParseDotted(std::string_view text) {
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    unsigned octet = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), octet);
    const auto used = static_cast<std::size_t>(end - text.data());
    // from_chars takes no sign and no leading space for an unsigned value, so "1.-2.3.4" stops
    // here. The limit of three digits refuses "0010" although its value would fit; "010" passes
    // and is decimal 10, not octal.
    if (error != std::errc{} || used == 0 || used > 3 || octet > 255) return std::nullopt;
    address = address << 8 | octet;
    text.remove_prefix(used);
    if (part < 3) {
      if (text.empty() || text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
  }
  if (!text.empty()) return std::nullopt;
  return address;
}

// Splits at the first dash. A second dash stays in the right half, where ParseDotted refuses it as
// leftover text. The two ends are not compared here, so a range whose start lies above its end is
// still returned.
std::optional<SearchRange> ParseRange(std::string_view text) {
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto start = ParseDotted(text.substr(0, dash));
  const auto end = ParseDotted(text.substr(dash + 1));
  if (!start || !end) return std::nullopt;
  return SearchRange{*start, *end};
}

std::optional<long long> ParseNumber(std::string_view text, long long low, long long high) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end pointer must reach the end of the text, or "12x" would pass as 12. Empty text and
  // values too large for long long come back as an error from from_chars. Both bounds are
  // inclusive.
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

// Accepts numbers with or without a COM prefix: "COM3,5" gives {3, 5}. The order given is kept and
// repeats are not removed. One bad item refuses the whole list, and so does an empty one, as in
// "1,,2" or "1,".
std::optional<std::vector<int>> ParseComList(std::string_view text) {
  std::vector<int> numbers;
  while (true) {
    const auto comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    // Setting bit 0x20 folds ASCII capitals to small letters, so "com", "Com" and "COM" all match.
    // An item that is the bare word "com" keeps its letters and then fails as a number.
    if (item.size() > 3 && (item[0] | 0x20) == 'c' && (item[1] | 0x20) == 'o' && (item[2] | 0x20) == 'm') {
      item.remove_prefix(3);
    }
    const auto number = ParseNumber(item, 1, kVirtualComNumbers);
    if (!number) return std::nullopt;
    numbers.push_back(static_cast<int>(*number));
    // This test must come before the prefix is removed: without a comma, `comma + 1` would wrap
    // round to 0 and the same item would be read for ever.
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return numbers;
}

std::optional<Mac> ParseMac(const std::string& text) {
  constexpr std::size_t kLength = 17;
  // The length is checked first, which makes every index used below valid. The separator at
  // position 2 is the one the others must repeat, so dashes and colons cannot be mixed.
  if (text.size() != kLength || (text[2] != '-' && text[2] != ':')) return std::nullopt;
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  Mac mac{};
  for (std::size_t i = 0; i < mac.size(); ++i) {
    const std::size_t at = 3 * i;
    const int high = hex(text[at]);
    const int low = hex(text[at + 1]);
    // The last byte has no separator after it, hence the test on `i + 1` before `text[at + 2]` is
    // looked at.
    if (high < 0 || low < 0 || (i + 1 < mac.size() && text[at + 2] != text[2])) return std::nullopt;
    // For the digits "1A", high is 1 and low is 10, which gives 26.
    mac[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return mac;
}

std::optional<SearchArgs> ParseSearchArgs(const std::vector<std::string>& args, std::ostream& err) {
  SearchArgs parsed;
  bool all = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--json") {
      parsed.json = true;
    } else if (arg == "--all") {
      // A flag without a value may be repeated harmlessly. A second --range, or a --range or
      // --wait that is the last word, matches no branch with a value and ends as an unexpected
      // argument.
      all = true;
    } else if (arg == "--range" && hasValue && !parsed.range) {
      parsed.range = ParseRange(args[++i]);
      if (!parsed.range) {
        err << "tavrel-cli search: not an address range A.B.C.D-A.B.C.E: " << args[i] << '\n';
        return std::nullopt;
      }
    } else if (arg == "--wait" && hasValue) {
      const auto wait = ParseNumber(args[++i], 0, std::numeric_limits<int>::max());
      if (!wait) {
        err << "tavrel-cli search: not a number of milliseconds: " << args[i] << '\n';
        return std::nullopt;
      }
      parsed.waitMs = static_cast<int>(*wait);
    } else {
      err << "tavrel-cli search: unexpected argument: " << arg << '\n' << kSearchUsage;
      return std::nullopt;
    }
  }
  // Equal means both or neither were given, and exactly one is required: --all with --range is
  // refused just like a search that names no range at all.
  if (all == parsed.range.has_value()) {
    err << kSearchUsage;
    return std::nullopt;
  }
  return parsed;
}

std::optional<ListenArgs> ParseListenArgs(const std::vector<std::string>& args, std::ostream& err) {
  ListenArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--json") {
      parsed.json = true;
    } else if (arg == "--port" && hasValue) {
      const auto number = ParseNumber(args[++i], 0, 65535);
      if (!number) {
        err << "tavrel-cli listen: not a port number 0..65535: " << args[i] << '\n' << kListenUsage;
        return std::nullopt;
      }
      parsed.port = static_cast<std::uint16_t>(*number);
    } else if (arg == "--seconds" && hasValue) {
      // The upper bound is 365 days, 31,536,000 seconds. Without the option `seconds` stays empty,
      // which the caller can tell apart from a given 0.
      parsed.seconds = ParseNumber(args[++i], 0, 24LL * 3600 * 365);
      if (!parsed.seconds) {
        err << "tavrel-cli listen: not a number of seconds: " << args[i] << '\n' << kListenUsage;
        return std::nullopt;
      }
    } else {
      err << "tavrel-cli listen: unexpected argument: " << arg << '\n' << kListenUsage;
      return std::nullopt;
    }
  }
  return parsed;
}

// The two plain words are told apart by position: the first must be the address, the second is the
// file. A bad first word is therefore an error and is never tried as the file name. --com may
// stand anywhere among them, once.
std::optional<VcomArgs> ParseVcomArgs(const std::vector<std::string>& args, std::ostream& err) {
  std::optional<std::uint32_t> address;
  std::optional<std::string> file;
  std::optional<std::vector<int>> coms;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--com" && i + 1 < args.size() && !coms) {
      coms = ParseComList(args[++i]);
      if (!coms) {
        err << "tavrel-cli vcom: not a list of COM numbers 1..254: " << args[i] << '\n' << kVcomUsage;
        return std::nullopt;
      }
    } else if (!address && arg.rfind("--", 0) != 0) {
      address = ParseAddress(arg);
      if (!address) {
        err << "tavrel-cli vcom: not an IPv4 address: " << arg << '\n' << kVcomUsage;
        return std::nullopt;
      }
    } else if (!file && arg.rfind("--", 0) != 0) {
      file = arg;
    } else {
      err << "tavrel-cli vcom: unexpected argument: " << arg << '\n' << kVcomUsage;
      return std::nullopt;
    }
  }
  if (!address || !file) {
    err << kVcomUsage;
    return std::nullopt;
  }
  // Each number may be valid and the list still too long for the file, so the count has its own
  // check. Leaving out --com keeps `coms` empty in the result, which differs from any list, as a
  // parsed list holds at least one number.
  if (coms && coms->size() > static_cast<std::size_t>(kVirtualComPorts)) {
    err << "tavrel-cli vcom: the file maps at most " << kVirtualComPorts << " ports\n" << kVcomUsage;
    return std::nullopt;
  }
  return VcomArgs{*address, *file, coms};
}

namespace {

// A device's four-part dotted address, all ones and zero refused as ParseAddress refuses them.
std::optional<std::uint32_t> DeviceAddress(std::string_view text) {
  const auto address = ParseDotted(text);
  if (!address || *address == 0 || *address == 0xFFFFFFFFu) return std::nullopt;
  return address;
}

// Searching backwards from position 0 can match only at the start, which makes this a prefix test.
// A word with a single dash is not an option here and is judged as an ordinary word.
bool IsOption(const std::string& arg) { return arg.rfind("--", 0) == 0; }

// A parser's way out: tells `err` why the words were refused, then the command's usage.
auto Refusal(std::ostream& err, std::string_view command, std::string_view usage, std::string_view after = {}) {
  // Returning std::nullopt itself lets each parser write `return refuse(...)` whatever its
  // optional holds. The lambda keeps a reference to `err` and views of the texts, so it must not
  // outlive them; the parsers use it only within their own call.
  return [&err, command, usage, after](const std::string& why) {
    err << "tavrel-cli " << command << ": " << why << after << '\n' << usage;
    return std::nullopt;
  };
}

bool Contains(const std::vector<std::uint32_t>& addresses, std::uint32_t address) {
  return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

// Reads "--jobs N" at args[i]; false (with the reason told) when the value is missing or wrong.
bool TakeJobs(const std::vector<std::string>& args, std::size_t& i, std::optional<int>& jobs, std::string& why) {
  // A second --jobs is refused rather than letting the later one win. `i` has not moved yet at
  // this point.
  if (jobs || i + 1 >= args.size()) {
    why = "--jobs needs one number of devices";
    return false;
  }
  // Advancing first leaves `i` on the value, so the message below can quote it, and on success the
  // caller's loop goes on behind it.
  const auto number = ParseNumber(args[++i], 1, kMaxJobs);
  if (!number) {
    why = "not a number of devices 1.." + std::to_string(kMaxJobs) + ": " + args[i];
    return false;
  }
  jobs = static_cast<int>(*number);
  return true;
}

// Takes one argument of a fleet target list at args[i] when it is one: an address, --range or
// --all, or --wait. Returns false when the argument is none of these; `why` is set when it was
// one but wrong.
bool TakeTarget(const std::vector<std::string>& args, std::size_t& i, FleetTargets& targets, std::string& why) {
  // Callers must test the result first and then `why`: true with a filled `why` still means
  // refusal.
  const std::string& arg = args[i];
  const bool hasValue = i + 1 < args.size();
  if (arg == "--all") {
    targets.all = true;
  } else if (arg == "--range") {
    if (!hasValue || targets.range) {
      why = "--range needs one address range";
      return true;
    }
    targets.range = ParseRange(args[++i]);
    if (!targets.range) why = "not an address range A.B.C.D-A.B.C.E: " + args[i];
  } else if (arg == "--wait") {
    // The index moves only when there is a value, so a trailing --wait does not step past the end
    // of the list.
    const auto wait = hasValue ? ParseNumber(args[++i], 0, std::numeric_limits<int>::max()) : std::nullopt;
    if (!wait) {
      why = "--wait needs a number of milliseconds";
    } else {
      targets.waitMs = static_cast<int>(*wait);
    }
  } else if (!IsOption(arg)) {
    const auto address = DeviceAddress(arg);
    if (!address) {
      why = "not an IPv4 address: " + arg;
    } else if (Contains(targets.addresses, *address)) {
      why = "the same device twice: " + arg;
    } else {
      targets.addresses.push_back(*address);
    }
  } else {
    return false;
  }
  return true;
}

// Exactly one way of naming the devices.
std::string CheckTargets(const FleetTargets& targets) {
  // Any number of addresses counts as one way. Two addresses with --all give 1 + 0 + 1 = 2 and are
  // refused.
  const int ways = (targets.addresses.empty() ? 0 : 1) + (targets.range ? 1 : 0) + (targets.all ? 1 : 0);
  if (ways == 0) return "name the devices: IP..., --range A.B.C.D-A.B.C.E or --all";
  if (ways > 1) return "name the devices one way only: IP..., --range or --all";
  return {};
}

}  // namespace

std::optional<WriteArgs> ParseWriteArgs(const std::vector<std::string>& args, std::ostream& err) {
  WriteArgs parsed;
  const auto refuse = Refusal(err, "write", kWriteUsage);
  bool macGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string why;
    if (arg == "--mac") {
      if (macGiven || i + 1 >= args.size()) return refuse("--mac needs one MAC address");
      macGiven = true;
      // No option can pass as the value here, because a leading dash is not a hex digit; --from
      // and --name accept free text and need the explicit test.
      parsed.mac = ParseMac(args[++i]);
      if (!parsed.mac) return refuse("not a MAC address: " + args[i]);
    } else if (arg == "--from") {
      // A value that is itself an option means the value was left out: taking "--dry-run" as
      // the file or the name would turn a dry run into a real write.
      if (parsed.file || i + 1 >= args.size() || IsOption(args[i + 1])) return refuse("--from needs one file");
      parsed.file = args[++i];
    } else if (arg == "--name") {
      if (parsed.name || i + 1 >= args.size() || IsOption(args[i + 1])) return refuse("--name needs one device name");
      parsed.name = args[++i];
      // An empty answer from CheckDevName means the name is accepted.
      if (!CheckDevName(*parsed.name).empty()) {
        return refuse("the name is longer than the device's " + std::to_string(kDevNameBytes) + " bytes: " + args[i]);
      }
    } else if (arg == "--jobs") {
      if (!TakeJobs(args, i, parsed.jobs, why)) return refuse(why);
    } else if (arg == "--keep-address") {
      parsed.keepAddress = true;
    } else if (arg == "--dry-run") {
      parsed.dryRun = true;
    } else if (IsOption(arg)) {
      return refuse("unexpected argument: " + arg);
    } else {
      const auto address = ParseAddress(arg);
      if (!address) return refuse("not an IPv4 address: " + arg);
      if (Contains(parsed.addresses, *address)) return refuse("the same device twice: " + arg);
      parsed.addresses.push_back(*address);
    }
  }
  // One MAC on several devices would give them all the same address on the wire.
  if (parsed.mac && parsed.addresses.size() > 1) return refuse("--mac is for one device at a time");
  if (parsed.addresses.empty()) return refuse("name one device or more");
  // One file's DevIp on several devices would put them all at one address.
  if (parsed.addresses.size() > 1 && !parsed.keepAddress) {
    return refuse(
        "one file for several devices needs --keep-address, or they would all take its DevIp; "
        "nothing was sent");
  }
  if (!parsed.file) return refuse("--from FILE is missing");
  return parsed;
}

std::optional<ReadArgs> ParseReadArgs(const std::vector<std::string>& args, std::ostream& err) {
  ReadArgs parsed;
  const auto refuse = Refusal(err, "read", kReadUsage);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string why;
    if (arg == "--json") {
      parsed.json = true;
    } else if (arg == "--jobs") {
      if (!TakeJobs(args, i, parsed.jobs, why)) return refuse(why);
    } else {
      const auto address = ParseAddress(arg);
      if (!address) return refuse("not an IPv4 address: " + arg);
      // Repeated addresses stay in the list, unlike in ParseWriteArgs, so its size may exceed the
      // number of different devices.
      parsed.addresses.push_back(*address);
    }
  }
  if (parsed.addresses.empty()) {
    err << kReadUsage;
    return std::nullopt;
  }
  return parsed;
}

std::optional<FirmwareArgs> ParseFirmwareArgs(const std::vector<std::string>& args, std::ostream& err) {
  FirmwareArgs parsed;
  const auto refuse = Refusal(err, "firmware", kFirmwareUsage, "; nothing was sent");
  std::vector<std::string> packages;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string why;
    if (arg == "--json") {
      parsed.json = true;
    } else if (arg == "--jobs") {
      if (!TakeJobs(args, i, parsed.jobs, why)) return refuse(why);
    } else if (IsOption(arg)) {
      return refuse("unexpected argument: " + arg);
    } else {
      std::error_code ec;
      // The overload with an error code does not throw; a path that cannot be examined counts as
      // no file, and the word is then tried as an address.
      const bool file = std::filesystem::is_regular_file(arg, ec);
      const bool dotted = ParseDotted(arg).has_value();
      if (file && dotted) return refuse("both a file and an address: " + arg);
      if (file) {
        // Packages are collected instead of refused at the second one, so an error in a later word
        // is reported before the complaint about two packages.
        packages.push_back(arg);
        continue;
      }
      const auto address = DeviceAddress(arg);
      if (!address) return refuse("neither an existing file nor an IPv4 address A.B.C.D: " + arg);
      if (Contains(parsed.addresses, *address)) return refuse("the same device twice: " + arg);
      parsed.addresses.push_back(*address);
    }
  }
  if (packages.empty()) return refuse("no package: no argument names an existing file");
  if (packages.size() > 1) return refuse("two packages: " + packages[0] + " and " + packages[1]);
  if (parsed.addresses.empty()) return refuse("name one device or more");
  parsed.package = packages.front();
  return parsed;
}

namespace {

// backup and restore read the same words but for --password-stdin.
template <typename Args>
std::optional<Args> ParseDirAndTargets(const char* command, const char* usage, const std::vector<std::string>& args,
                                       std::ostream& err, bool* passwordStdin) {
  Args parsed;
  const auto refuse = Refusal(err, command, usage);
  if (args.empty() || IsOption(args[0])) return refuse("the folder DIR comes first");
  parsed.dir = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string why;
    if (arg == "--json") {
      parsed.json = true;
    } else if (arg == "--jobs") {
      if (!TakeJobs(args, i, parsed.jobs, why)) return refuse(why);
    } else if (arg == "--password-stdin" && passwordStdin != nullptr) {
      *passwordStdin = true;
    } else if (TakeTarget(args, i, parsed.targets, why)) {
      // TakeTarget has recognised the word, but it may have found it wrong. Without this test a
      // bad address would be dropped silently and the command would go on with the remaining
      // devices.
      if (!why.empty()) return refuse(why);
    } else {
      return refuse("unexpected argument: " + arg);
    }
  }
  const std::string why = CheckTargets(parsed.targets);
  if (!why.empty()) return refuse(why);
  return parsed;
}

}  // namespace

std::optional<BackupArgs> ParseBackupArgs(const std::vector<std::string>& args, std::ostream& err) {
  // The null pointer switches --password-stdin off: the word falls through to TakeTarget, which
  // does not know it, and is refused as unexpected.
  return ParseDirAndTargets<BackupArgs>("backup", kBackupUsage, args, err, nullptr);
}

std::optional<RestoreArgs> ParseRestoreArgs(const std::vector<std::string>& args, std::ostream& err) {
  bool passwordStdin = false;
  auto parsed = ParseDirAndTargets<RestoreArgs>("restore", kRestoreUsage, args, err, &passwordStdin);
  // The flag travels outside the template, which therefore needs no such member in BackupArgs. It
  // is copied only after a successful parse, since an empty optional has nothing to write to.
  if (parsed) parsed->passwordStdin = passwordStdin;
  return parsed;
}

}  // namespace tavrel::cli
