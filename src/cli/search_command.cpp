#include "cli/search_command.h"

#include <chrono>
#include <optional>
#include <ostream>
#include <string_view>

#include "base/ipv4_text.h"
#include "cli/arguments.h"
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

void PrintRecords(const std::vector<DeviceRecordPtr>& records, bool json, std::ostream& out) {
  if (json) {
    out << '[';
    for (std::size_t i = 0; i < records.size(); ++i) out << (i == 0 ? "\n" : ",\n") << DeviceJson(*records[i]);
    out << (records.empty() ? "]\n" : "\n]\n");
    return;
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const DeviceRecord& record = *records[i];
    out << i + 1 << '\t' << TerminalText(record.DisplayName) << '\t' << IpToText(record.CurrentIp) << '\t'
        << record.MacText() << '\t' << TerminalText(record.VersionText()) << '\t' << int{record.PortCount} << '\n';
  }
}

}  // namespace

int Search(const std::vector<std::string>& args, Streams io) {
  const std::optional<SearchArgs> parsed = ParseSearchArgs(args, io.err);
  if (!parsed) return kExitUsage;
  const std::optional<SearchRange>& range = parsed->range;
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
  const SearchParams params{range ? range->rangeStart : 0, range ? range->rangeEnd : 0, range ? 0 : 1};
  RunSearchWorker(params, socket, SystemAddresses(), host);
  collector.CollectUntil(socket, std::chrono::steady_clock::now() + std::chrono::milliseconds(parsed->waitMs));
  PrintRecords(collector.Records(), parsed->json, io.out);
  return kExitOk;
}

std::optional<std::vector<DeviceRecordPtr>> FindDevices(const FleetTargets& targets, Streams io) {
  if (!targets.Searched()) {
    std::vector<DeviceRecordPtr> records;
    records.reserve(targets.addresses.size());
    for (const std::uint32_t address : targets.addresses) records.push_back(CreateDeviceRecord(address));
    return records;
  }
  if (targets.range) {
    const std::string refusal = CheckSearchRange(targets.range->rangeStart, targets.range->rangeEnd);
    if (!refusal.empty()) {
      io.err << LangText(refusal) << '\n';
      return std::nullopt;
    }
  }
  SearchSocket socket;
  if (!socket.IsOpen()) {
    io.err << socket.LastErrorText() << '\n';
    return std::nullopt;
  }
  SearchCollector collector;
  SearchHost host(io, socket, collector);
  host.searchMode = 1;
  const auto& range = targets.range;
  const SearchParams params{range ? range->rangeStart : 0, range ? range->rangeEnd : 0, range ? 0 : 1};
  RunSearchWorker(params, socket, SystemAddresses(), host);
  collector.CollectUntil(socket, std::chrono::steady_clock::now() + std::chrono::milliseconds(targets.waitMs));
  return collector.Records();
}

}  // namespace tavrel::cli
