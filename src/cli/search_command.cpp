#include "cli/search_command.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <ostream>
#include <string_view>

#include "base/ipv4_text.h"
#include "cli/cli_host.h"
#include "cli/json_text.h"
#include "cli/terminal_text.h"
#include "lang/language.h"
#include "search/local_addresses.h"
#include "search/reply_slice.h"
#include "search/search_range.h"
#include "search/search_reply.h"
#include "search/search_socket.h"
#include "search/search_worker.h"

namespace tavrel::cli {
namespace {

constexpr const char* kUsage = "usage: tavrel-cli search (--range A.B.C.D-A.B.C.E | --all) [--wait MS] [--json]\n";
constexpr int kDefaultWaitMs = 1500;

// Far more than one probe's answers, yet short enough that a device flooding the socket slows
// each following probe by no more than a millisecond.
constexpr ReplySlice kBetweenProbes{64, std::chrono::milliseconds(1)};

// A terminal has no event loop to take replies while the probes go out, so they are taken
// between probes; otherwise a large network's replies would overflow the socket's buffer.
class SearchHost : public CliHost {
 public:
  SearchHost(Streams io, SearchSocket& socket, SearchCollector& collector)
      : CliHost(io.err), socket_(socket), collector_(collector) {}

  void PostProgress(int) override { collector_.Drain(socket_, kBetweenProbes); }

 private:
  SearchSocket& socket_;
  SearchCollector& collector_;
};

// Four decimal octets, nothing else: the range text must name whole addresses, so that
// 255.255.255.255 reaches the range check rather than failing as "not an address".
std::optional<std::uint32_t> ParseDotted(std::string_view text) {
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    unsigned octet = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), octet);
    const auto used = static_cast<std::size_t>(end - text.data());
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

std::optional<SearchRange> ParseRange(std::string_view text) {
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto start = ParseDotted(text.substr(0, dash));
  const auto end = ParseDotted(text.substr(dash + 1));
  if (!start || !end) return std::nullopt;
  return SearchRange{*start, *end};
}

std::optional<int> ParseWait(std::string_view text) {
  int ms = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (error != std::errc{} || end != text.data() + text.size() || ms < 0) return std::nullopt;
  return ms;
}


void PrintRecords(const std::vector<DeviceRecordPtr>& records, bool json, std::ostream& out) {
  if (json) {
    out << '[';
    for (std::size_t i = 0; i < records.size(); ++i) out << (i == 0 ? "\n" : ",\n") << DeviceJson(*records[i]);
    out << (records.empty() ? "]\n" : "\n]\n");
    return;
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const DeviceRecord& record = *records[i];
    out << i + 1 << '\t' << TerminalText(record.DisplayName) << '\t' << IpToText(record.CurrentIp) << '\t' << record.MacText()
        << '\t' << TerminalText(record.VersionText()) << '\t' << int{record.PortCount} << '\n';
  }
}

}  // namespace

int Search(const std::vector<std::string>& args, Streams io) {
  bool json = false;
  bool all = false;
  std::optional<SearchRange> range;
  int waitMs = kDefaultWaitMs;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--json") {
      json = true;
    } else if (arg == "--all") {
      all = true;
    } else if (arg == "--range" && hasValue && !range) {
      range = ParseRange(args[++i]);
      if (!range) {
        io.err << "tavrel-cli search: not an address range A.B.C.D-A.B.C.E: " << args[i] << '\n';
        return kExitUsage;
      }
    } else if (arg == "--wait" && hasValue) {
      const auto wait = ParseWait(args[++i]);
      if (!wait) {
        io.err << "tavrel-cli search: not a number of milliseconds: " << args[i] << '\n';
        return kExitUsage;
      }
      waitMs = *wait;
    } else {
      io.err << "tavrel-cli search: unexpected argument: " << arg << '\n' << kUsage;
      return kExitUsage;
    }
  }
  if (all == range.has_value()) {
    io.err << kUsage;
    return kExitUsage;
  }
  if (range) {
    const std::string refusal = CheckSearchRange(range->rangeStart, range->rangeEnd);
    if (!refusal.empty()) {
      io.err << LangText(refusal) << '\n';
      return kExitUsage;
    }
  }

  SearchSocket socket;
  if (!socket.IsOpen()) {
    io.err << socket.LastErrorText() << '\n';
    return kExitFailed;
  }
  SearchCollector collector;
  SearchHost host(io, socket, collector);
  host.searchMode = 1;
  const SearchParams params{range ? range->rangeStart : 0, range ? range->rangeEnd : 0, all ? 1 : 0};
  RunSearchWorker(params, socket, SystemAddresses(), host);
  collector.CollectUntil(socket, std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs));
  PrintRecords(collector.Records(), json, io.out);
  return kExitOk;
}

}  // namespace tavrel::cli
