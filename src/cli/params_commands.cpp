#include "cli/params_commands.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include "base/code_page.h"
#include "base/ipv4_text.h"
#include "base/text_format.h"
#include "cli/interrupt_guard.h"
#include "cli/json_text.h"
#include "cli/terminal_text.h"
#include "lang/language.h"
#include "maintenance/unlock_flow.h"
#include "params/param_check.h"
#include "params/param_file.h"
#include "params/read_flow.h"
#include "params/write_flow.h"
#include "protocol/exchange.h"
#include "protocol/wire.h"

namespace tavrel::cli {
namespace {


// Log lines of one device's flows, for the error stream (standard output holds only results).
// Several devices log through one stream at once, so they share the lock, and each line names
// its device when there are several.
class DeviceHost : public FlowHost {
 public:
  DeviceHost(std::ostream& log, std::mutex& mutex, std::string prefix)
      : log_(log), mutex_(mutex), prefix_(std::move(prefix)) {}

  void PostLog(const std::string& line, int kind) override {
    if (kind != 0) return;
    const std::lock_guard lock(mutex_);
    log_ << prefix_ << TerminalLines(line) << '\n' << std::flush;
  }
  void PostProgressRange(int, int) override {}
  void PostProgress(int) override {}
  void PostDeviceUpdate(std::shared_ptr<DeviceRecord>) override {}
  int ShowMessage(const std::string& text, const std::string& caption, int) override {
    PostLog(caption + ": " + text, 0);
    return 1;
  }
  void PostSearchEnded() override {}

 private:
  std::ostream& log_;
  std::mutex& mutex_;
  std::string prefix_;
};

struct Field {
  std::string key;
  std::string value;
  bool text;  // a JSON string rather than a number
};

Field Number(std::string key, unsigned value) { return {std::move(key), std::to_string(value), false}; }
Field Text(std::string key, std::string value) { return {std::move(key), std::move(value), true}; }
Field Address(std::string key, std::uint32_t value) { return {std::move(key), IpToText(value), true}; }

std::vector<Field> DeviceFields(const DeviceRecord& r) {
  return {Text("DevName", r.NameText()),
          Text("DisplayName", r.DisplayName),
          Text("DevMac", r.MacText()),
          Text("DevVersion", r.VersionText()),
          Number("PortCount", r.PortCount),
          Number("ExtKind", r.ExtKind),
          Address("CurrentIp", r.CurrentIp),
          Number("IpAllocType", r.IpAllocType),
          Address("DevIp", r.DevIp),
          Address("DevIpMask", r.DevIpMask),
          Address("DevIpGate", r.DevIpGate),
          Address("DnsServer1", r.DnsServer1),
          Address("DnsServer2", r.DnsServer2),
          Number("ResEnable", r.ResEnable),
          Address("ReportServerIp", r.ReportServerIp),
          Number("ReportServerPort", r.ReportServerPort),
          Number("ReportServerTime", r.ReportServerTime),
          Number("ExtCount", r.ExtCount())};
}

std::vector<Field> PortFields(const PortParams& p) {
  return {Number("ComBtv", p.ComBtv),
          Number("ComDataLen", p.ComDataLen),
          Number("ComStop", p.ComStop),
          Number("ComCheck", p.ComCheck),
          Number("ComNetMode", p.ComNetMode),
          Number("ComNetLive", p.ComNetLive),
          Number("ComNetPort", p.ComNetPort),
          Address("ComNetServerIp", p.ComNetServerIp),
          Number("ComNetServerPort", p.ComNetServerPort),
          Number("ComNetServerType", p.ComNetServerType),
          Text("ComNetSerhttp", DeviceFieldToUtf8(p.ComNetSerhttp.data(), wire::kServerNameBytes)),
          Number("ComNetMaxLink", p.ComNetMaxLink)};
}

std::vector<Field> GroupFields(const ExtGroup& g) {
  return {Number("Used", g.Used), Number("WorkType", g.WorkType), Number("LocalPort", g.LocalPort),
          Address("RemoteIp", g.RemoteIp), Number("RemotePort", g.RemotePort)};
}

std::string JsonMembers(const std::vector<Field>& fields) {
  std::string out;
  for (const Field& f : fields) {
    if (!out.empty()) out += ',';
    out += JsonString(f.key) + ':' + (f.text ? JsonString(f.value) : f.value);
  }
  return out;
}

template <typename Item>
std::string JsonArray(const std::vector<Item>& items, std::vector<Field> (*fields)(const Item&)) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "{" : ",{") + JsonMembers(fields(items[i])) + '}';
  return out + ']';
}

std::size_t PortsInRecord(const DeviceRecord& r) { return std::min<std::size_t>(r.PortCount, r.Ports.size()); }

// The whole parameter set on one line; the password never appears.
std::string ParamsJson(const DeviceRecord& r) {
  const std::vector<PortParams> ports(r.Ports.begin(), r.Ports.begin() + static_cast<std::ptrdiff_t>(PortsInRecord(r)));
  return '{' + JsonMembers(DeviceFields(r)) + ",\"Ports\":" + JsonArray(ports, PortFields) +
         ",\"ExtGroups\":" + JsonArray(r.ExtGroups, GroupFields) + '}';
}

// "Key: value" lines; per-port and per-group keys carry their one-based number. Texts come from
// the device, so they are shown escaped.
void PrintParams(const DeviceRecord& r, const std::string& prefix, std::ostream& out) {
  const auto value = [](const Field& f) { return f.text ? TerminalText(f.value) : f.value; };
  for (const Field& f : DeviceFields(r)) out << prefix << f.key << ": " << value(f) << '\n';
  for (std::size_t i = 0; i < PortsInRecord(r); ++i) {
    for (const Field& f : PortFields(r.Ports[i]))
      out << prefix << "Port" << i + 1 << '.' << f.key << ": " << value(f) << '\n';
  }
  for (std::size_t i = 0; i < r.ExtGroups.size(); ++i) {
    for (const Field& f : GroupFields(r.ExtGroups[i])) {
      out << prefix << "ExtGroup" << i + 1 << '.' << f.key << ": " << f.value << '\n';
    }
  }
}

struct DeviceRead {
  DeviceRecordPtr record;
  int result = 1;
};

// Every device on a thread of its own: the commands to one device are sequential, but nothing
// ties one device's wait to another's.
std::vector<DeviceRead> ReadDevices(const std::vector<std::uint32_t>& addresses, std::ostream& log) {
  std::mutex logMutex;
  const bool several = addresses.size() > 1;
  std::vector<DeviceRead> reads(addresses.size());
  std::vector<std::thread> threads;
  threads.reserve(addresses.size());
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    reads[i].record = CreateDeviceRecord(addresses[i]);
    threads.emplace_back([&, i] {
      DeviceHost host(log, logMutex, several ? IpToText(addresses[i]) + ": " : "");
      reads[i].result = ReadAllParams(*reads[i].record, host, true);
    });
  }
  for (std::thread& t : threads) t.join();
  return reads;
}

}  // namespace

int Read(const std::vector<std::string>& args, Streams io) {
  constexpr const char* kUsage = "usage: tavrel-cli read IP... [--json]\n";
  bool json = false;
  std::vector<std::uint32_t> addresses;
  for (const std::string& arg : args) {
    if (arg == "--json") {
      json = true;
      continue;
    }
    const auto address = ParseAddress(arg);
    if (!address) {
      io.err << "tavrel-cli read: not an IPv4 address: " << arg << '\n' << kUsage;
      return kExitUsage;
    }
    addresses.push_back(*address);
  }
  if (addresses.empty()) {
    io.err << kUsage;
    return kExitUsage;
  }

  const std::vector<DeviceRead> reads = ReadDevices(addresses, io.err);
  const bool several = addresses.size() > 1;
  bool allOk = true;
  for (const DeviceRead& read : reads) allOk = allOk && read.result == 0;
  if (json) {
    // Every address asked for has its entry, in order, so a script never has to guess which
    // device a missing one was; a failed one says what failed and why.
    const auto entry = [&](std::size_t i) {
      const DeviceRead& read = reads[i];
      return read.result == 0 ? ParamsJson(*read.record) : FailureJson(addresses[i], *read.record);
    };
    if (!several) {
      io.out << entry(0) << '\n';
    } else {
      io.out << '[';
      for (std::size_t i = 0; i < reads.size(); ++i) io.out << (i == 0 ? "\n" : ",\n") << entry(i);
      io.out << "\n]\n";
    }
  } else {
    // A failed device has no lines here; its log lines on the error stream say why.
    for (const DeviceRead& read : reads) {
      if (read.result == 0) PrintParams(*read.record, several ? IpToText(read.record->CurrentIp) + ": " : "", io.out);
    }
  }
  io.out << std::flush;
  return allOk ? kExitOk : kExitFailed;
}

int Export(const std::vector<std::string>& args, Streams io) {
  constexpr const char* kUsage = "usage: tavrel-cli export IP FILE\n";
  if (args.size() != 2) {
    io.err << kUsage;
    return kExitUsage;
  }
  const auto address = ParseAddress(args[0]);
  if (!address) {
    io.err << "tavrel-cli export: not an IPv4 address: " << args[0] << '\n' << kUsage;
    return kExitUsage;
  }
  const std::vector<DeviceRead> reads = ReadDevices({*address}, io.err);
  if (reads.front().result != 0) return kExitFailed;
  ExportError error = ExportError::None;
  if (!ExportParams(*reads.front().record, args[1], &error)) {
    if (error == ExportError::ExistingTooBig) {
      io.err << "tavrel-cli export: " << args[1] << " is larger than a parameter file can be ("
             << kMaxProfileBytes / 1024 / 1024 << " MB); it was left as it is\n";
    } else if (error == ExportError::ExistingUnreadable) {
      io.err << "tavrel-cli export: " << args[1] << " cannot be read; it was left as it is\n";
    } else {
      io.err << "tavrel-cli export: cannot write " << args[1] << '\n';
    }
    return kExitFailed;
  }
  return kExitOk;
}

namespace {

std::string MacToText(const Mac& mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

// Every key the import would change, as "key: old → new" lines.
void PrintChanges(const std::vector<std::pair<std::string, std::string>>& before, const DeviceRecord& after,
                  const Mac& macBefore, std::ostream& out) {
  const auto now = ImportedValues(after);
  for (std::size_t i = 0; i < before.size() && i < now.size(); ++i) {
    if (before[i].second != now[i].second) {
      out << before[i].first << ": " << TerminalText(before[i].second) << " → " << TerminalText(now[i].second) << '\n';
    }
  }
  if (after.DevMac != macBefore) out << "DevMac: " << MacToText(macBefore) << " → " << MacToText(after.DevMac) << '\n';
}


}  // namespace

int Write(const std::vector<std::string>& args, Streams io) {
  const std::optional<WriteArgs> parsed = ParseWriteArgs(args, io.err);
  if (!parsed) return kExitUsage;
  const std::string& file = *parsed->file;
  // A file that is not there is found before the device is touched or a password asked for.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    io.err << "tavrel-cli write: no such parameter file: " << file << '\n';
    return kExitFailed;
  }
  std::optional<std::string> password;
  if (!parsed->dryRun) {
    password = ReadSecret(io, "Password: ");
    if (!password) {
      io.err << "tavrel-cli write: no password on standard input; nothing was sent\n";
      return kExitUsage;
    }
  }

  std::mutex logMutex;
  DeviceHost host(io.err, logMutex, "");
  host.allowMacChange = parsed->mac ? 1 : 0;
  const DeviceRecordPtr record = CreateDeviceRecord(parsed->addresses.front());
  if (ReadAllParams(*record, host, true) != 0) return kExitFailed;
  // The port count is the device's, so a file of a smaller device is caught before anything
  // is unlocked.
  const std::vector<ParamFileProblem> problems = CheckParamFile(file, record->PortCount);
  if (!problems.empty()) {
    io.err << FormatText(LangText("IDS_PARAM_FILE_REFUSED"), {static_cast<std::int64_t>(problems.size())}) << '\n';
    for (const ParamFileProblem& problem : problems) io.err << "  " << ProblemText(problem) << '\n';
    return kExitUsage;
  }
  const auto before = ImportedValues(*record);
  const Mac macBefore = record->DevMac;
  if (!ImportParams(*record, file)) {
    io.err << "tavrel-cli write: cannot read " << file << '\n';
    return kExitFailed;
  }
  // The file carries no MAC: only the command line gives one.
  if (parsed->mac) record->DevMac = *parsed->mac;
  if (parsed->dryRun) {
    PrintChanges(before, *record, macBefore, io.out);
    io.out << std::flush;
    return kExitOk;
  }
  // From the unlock to the save, one stray signal must not leave the device half-written.
  const InterruptGuard guard(host, kWriteStopLeaves);
  const int unlocked = RunUnlock(*record, *password, host);
  host.PostLog(MakeResultText(*record, unlocked), 0);
  if (unlocked != 0) return kExitFailed;
  if (host.stopRequested != 0) {
    io.err << "tavrel-cli: stopped on request before anything was written; the device is unlocked.\n";
    return kExitFailed;
  }
  const int written = WriteConfig(*record, host);
  ReportStopped(written, kWriteStopLeaves, io.err);
  return written == 0 ? kExitOk : kExitFailed;
}

}  // namespace tavrel::cli
