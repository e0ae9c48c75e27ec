#include "cli/tools_commands.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <mutex>
#include <optional>
#include <ostream>
#include <string_view>
#include <thread>

#include "base/ipv4_text.h"
#include "cli/cli_host.h"
#include "cli/json_text.h"
#include "cli/terminal_text.h"
#include "lang/language.h"
#include "params/read_flow.h"
#include "tools/ip_report_listener.h"
#include "tools/ip_report_table.h"
#include "tools/report_port.h"
#include "tools/virtual_com_file.h"

namespace tavrel::cli {
namespace {

constexpr const char* kListenUsage = "usage: tavrel-cli listen [--port N] [--seconds S] [--json]\n";
constexpr const char* kVcomUsage = "usage: tavrel-cli vcom IP FILE [--com 3,4,...]\n";

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

// A whole decimal number within [low, high], nothing else.
std::optional<long long> ParseNumber(std::string_view text, long long low, long long high) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

// "3,4,10" or "COM3,COM4": COM numbers 1..254 in port order.
std::optional<std::vector<int>> ParseComList(std::string_view text) {
  std::vector<int> numbers;
  while (true) {
    const auto comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    if (item.size() > 3 && (item[0] | 0x20) == 'c' && (item[1] | 0x20) == 'o' && (item[2] | 0x20) == 'm') {
      item.remove_prefix(3);
    }
    const auto number = ParseNumber(item, 1, kVirtualComNumbers);
    if (!number) return std::nullopt;
    numbers.push_back(static_cast<int>(*number));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return numbers;
}


// Number, name, address, MAC and version: the columns of the report dialog before its count.
std::string RowText(std::size_t row, const DeviceRecord& record) {
  return std::to_string(row + 1) + '\t' + TerminalText(record.DisplayName) + '\t' + IpToText(record.CurrentIp) + '\t' +
         record.MacText() + '\t' + TerminalText(record.VersionText());
}

std::string RowJson(const IpReportTable::Row& row) {
  std::string json = DeviceJson(*row.record);
  json.pop_back();
  return json + ",\"Count\":" + std::to_string(row.count) + '}';
}

void PrintTable(const IpReportTable& table, bool json, std::ostream& out) {
  const auto& rows = table.Rows();
  if (json) {
    out << '[';
    for (std::size_t i = 0; i < rows.size(); ++i) out << (i == 0 ? "\n" : ",\n") << RowJson(rows[i]);
    out << (rows.empty() ? "]\n" : "\n]\n") << std::flush;
    return;
  }
  out << '\n'
      << LangText("IDS_NO") << '\t' << LangText("IDS_DEV") << '\t' << LangText("IDS_DEVIP") << '\t'
      << LangText("IDS_DEVMAC") << '\t' << LangText("IDS_DEVVER") << '\t' << LangText("IDS_TIMES") << '\n';
  for (std::size_t i = 0; i < rows.size(); ++i) out << RowText(i, *rows[i].record) << '\t' << rows[i].count << '\n';
  out << std::flush;
}

// Ctrl-C or a termination request ends the listening early and still prints the table.
class InterruptScope {
 public:
  InterruptScope() {
    interrupted = 0;
    previousInt_ = std::signal(SIGINT, OnInterrupt);
    previousTerm_ = std::signal(SIGTERM, OnInterrupt);
  }
  ~InterruptScope() {
    std::signal(SIGINT, previousInt_);
    std::signal(SIGTERM, previousTerm_);
  }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  void (*previousInt_)(int);
  void (*previousTerm_)(int);
};

}  // namespace

int Listen(const std::vector<std::string>& args, Streams io) {
  bool json = false;
  std::optional<std::uint16_t> port;
  std::optional<long long> seconds;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--json") {
      json = true;
    } else if (arg == "--port" && hasValue) {
      const auto number = ParseNumber(args[++i], 0, 65535);
      if (!number) {
        io.err << "tavrel-cli listen: not a port number 0..65535: " << args[i] << '\n' << kListenUsage;
        return kExitUsage;
      }
      port = static_cast<std::uint16_t>(*number);
    } else if (arg == "--seconds" && hasValue) {
      seconds = ParseNumber(args[++i], 0, 24LL * 3600 * 365);
      if (!seconds) {
        io.err << "tavrel-cli listen: not a number of seconds: " << args[i] << '\n' << kListenUsage;
        return kExitUsage;
      }
    } else {
      io.err << "tavrel-cli listen: unexpected argument: " << arg << '\n' << kListenUsage;
      return kExitUsage;
    }
  }

  std::ostream& live = json ? io.err : io.out;
  std::mutex mutex;
  IpReportTable table;
  // Log lines go to the error stream, so standard output holds only the devices.
  auto host = std::make_shared<CliHost>(io.err);
  IpReportListener listener(host, [&](DeviceRecordPtr record) {
    const std::lock_guard lock(mutex);
    const IpReportTable::Counted counted = table.Add(record);
    if (counted.isNew) live << RowText(counted.row, *record) << '\n' << std::flush;
  });
  const InterruptScope interruptScope;
  if (!listener.Start(port.value_or(LoadReportPort()))) {
    io.err << LangText("IDS_SOCK_INIT_ERR") << ": " << listener.LastErrorText() << '\n';
    return kExitFailed;
  }
  const auto deadline =
      seconds ? std::optional(std::chrono::steady_clock::now() + std::chrono::seconds(*seconds)) : std::nullopt;
  while (interrupted == 0 && (!deadline || std::chrono::steady_clock::now() < *deadline)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  listener.StopAndWait();
  const std::lock_guard lock(mutex);
  PrintTable(table, json, io.out);
  return kExitOk;
}

int Vcom(const std::vector<std::string>& args, Streams io) {
  std::optional<std::uint32_t> address;
  std::optional<std::string> file;
  std::optional<std::vector<int>> coms;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--com" && i + 1 < args.size() && !coms) {
      coms = ParseComList(args[++i]);
      if (!coms) {
        io.err << "tavrel-cli vcom: not a list of COM numbers 1..254: " << args[i] << '\n' << kVcomUsage;
        return kExitUsage;
      }
    } else if (!address && arg.rfind("--", 0) != 0) {
      address = ParseAddress(arg);
      if (!address) {
        io.err << "tavrel-cli vcom: not an IPv4 address: " << arg << '\n' << kVcomUsage;
        return kExitUsage;
      }
    } else if (!file && arg.rfind("--", 0) != 0) {
      file = arg;
    } else {
      io.err << "tavrel-cli vcom: unexpected argument: " << arg << '\n' << kVcomUsage;
      return kExitUsage;
    }
  }
  if (!address || !file) {
    io.err << kVcomUsage;
    return kExitUsage;
  }
  if (coms && coms->size() > static_cast<std::size_t>(kVirtualComPorts)) {
    io.err << "tavrel-cli vcom: the file maps at most " << kVirtualComPorts << " ports\n" << kVcomUsage;
    return kExitUsage;
  }

  CliHost host(io.err);
  DeviceRecordPtr record = CreateDeviceRecord(*address);
  if (ReadAllParams(*record, host, true) != 0) return kExitFailed;
  const std::string refusal = VirtualComRefusal(*record);
  if (!refusal.empty()) {
    io.err << refusal << '\n';
    return kExitFailed;
  }
  const int count = VirtualComPortCount(*record);
  if (coms && coms->size() > static_cast<std::size_t>(count)) {
    io.err << "tavrel-cli vcom: " << coms->size() << " COM numbers given for " << count << " ports\n" << kVcomUsage;
    return kExitUsage;
  }
  ProposeVirtualComs(*record);
  for (std::size_t i = 0; coms && i < coms->size(); ++i) {
    record->Ports[i].VirtualComIndex = static_cast<std::uint8_t>((*coms)[i] - 1);
  }
  if (!WriteVirtualComFile(*record, *file, host)) {
    io.err << "tavrel-cli vcom: cannot write " << *file << '\n';
    return kExitFailed;
  }
  for (int i = 0; i < count; ++i) {
    io.out << "Port" << i + 1 << ": COM" << record->Ports[static_cast<std::size_t>(i)].VirtualComIndex + 1 << '\n';
  }
  return kExitOk;
}

}  // namespace tavrel::cli
