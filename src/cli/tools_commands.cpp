#include "cli/tools_commands.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <optional>
#include <ostream>
#include <string_view>
#include <thread>

#include "base/ipv4_text.h"
#include "cli/arguments.h"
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

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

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
  const std::optional<ListenArgs> parsed = ParseListenArgs(args, io.err);
  if (!parsed) return kExitUsage;
  const bool json = parsed->json;
  const std::optional<long long>& seconds = parsed->seconds;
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
  if (!listener.Start(parsed->port.value_or(LoadReportPort()))) {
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
  const std::optional<VcomArgs> parsed = ParseVcomArgs(args, io.err);
  if (!parsed) return kExitUsage;
  const std::optional<std::vector<int>>& coms = parsed->coms;
  CliHost host(io.err);
  DeviceRecordPtr record = CreateDeviceRecord(parsed->address);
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
  if (!WriteVirtualComFile(*record, parsed->file, host)) {
    io.err << "tavrel-cli vcom: cannot write " << parsed->file << '\n';
    return kExitFailed;
  }
  for (int i = 0; i < count; ++i) {
    io.out << "Port" << i + 1 << ": COM" << record->Ports[static_cast<std::size_t>(i)].VirtualComIndex + 1 << '\n';
  }
  return kExitOk;
}

}  // namespace tavrel::cli
