#include "cli/params_commands.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>

#include "base/code_page.h"
#include "base/ipv4_text.h"
#include "base/secure_memory.h"
#include "base/text_format.h"
#include "cli/cli_host.h"
#include "cli/fleet_display.h"
#include "cli/interrupt_guard.h"
#include "cli/json_text.h"
#include "cli/terminal_text.h"
#include "fleet/device_backup.h"
#include "fleet/fleet_runner.h"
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
    // Built first and written at once: standard error is unbuffered, so each piece would be a
    // system call of its own, with the lock held.
    const std::string text = prefix_ + TerminalLines(line) + '\n';
    const std::lock_guard lock(mutex_);
    log_ << text << std::flush;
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

// Log lines of a fleet read, each naming its device when there are several.
class ReadLog : public FleetObserver {
 public:
  ReadLog(std::ostream& log, std::vector<std::string> prefixes) : log_(log), prefixes_(std::move(prefixes)) {}
  void DeviceLog(std::size_t index, const std::string& line) override {
    const std::lock_guard lock(mutex_);
    log_ << prefixes_[index] << TerminalLines(line) << '\n' << std::flush;
  }

 private:
  std::mutex mutex_;
  std::ostream& log_;
  std::vector<std::string> prefixes_;
};

// The commands to one device are sequential, but nothing ties one device's wait to another's:
// every device at once unless `jobs` bounds them.
std::vector<DeviceRead> ReadDevices(const std::vector<std::uint32_t>& addresses, std::ostream& log,
                                    std::optional<int> jobs = std::nullopt) {
  const bool several = addresses.size() > 1;
  std::vector<DeviceRead> reads(addresses.size());
  std::vector<DeviceRecordPtr> records;
  std::vector<std::string> prefixes;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    reads[i].record = CreateDeviceRecord(addresses[i]);
    records.push_back(reads[i].record);
    prefixes.push_back(several ? IpToText(addresses[i]) + ": " : "");
  }
  FleetRunner runner(records, jobs.value_or(static_cast<int>(addresses.size())));
  ReadLog observer(log, std::move(prefixes));
  const std::vector<FleetOutcome> outcomes =
      runner.Run([](FleetDevice& device) { return ReadAllParams(device.record, device.host, true); }, observer);
  for (std::size_t i = 0; i < reads.size(); ++i) reads[i].result = outcomes[i].result;
  return reads;
}

}  // namespace

int Read(const std::vector<std::string>& args, Streams io) {
  const std::optional<ReadArgs> parsed = ParseReadArgs(args, io.err);
  if (!parsed) return kExitUsage;
  const std::vector<std::uint32_t>& addresses = parsed->addresses;
  const bool json = parsed->json;

  const std::vector<DeviceRead> reads = ReadDevices(addresses, io.err, parsed->jobs);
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
  if (args.size() != 2) {
    io.err << kExportUsage;
    return kExitUsage;
  }
  const auto address = ParseAddress(args[0]);
  if (!address) {
    io.err << "tavrel-cli export: not an IPv4 address: " << args[0] << '\n' << kExportUsage;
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

namespace {

enum class TemplateTaken { kTaken, kRefused, kUnreadable };

// Loads the template into a record read from its device, once the file has passed the check for
// that device's port count: with --keep-address the device keeps its own DevIp, and --name gives
// it that name.
TemplateTaken TakeTemplate(DeviceRecord& record, const WriteArgs& args, std::vector<ParamFileProblem>& problems) {
  problems = CheckParamFile(*args.file, record.PortCount);
  if (!problems.empty()) return TemplateTaken::kRefused;
  const std::uint32_t ownIp = record.DevIp;
  if (!ImportParams(record, *args.file)) return TemplateTaken::kUnreadable;
  if (args.keepAddress) record.DevIp = ownIp;
  if (args.name) PutDevName(record, *args.name);
  // The file carries no MAC: only the command line gives one.
  if (args.mac) record.DevMac = *args.mac;
  return TemplateTaken::kTaken;
}

std::string RefusalText(const std::vector<ParamFileProblem>& problems) {
  std::string text = FormatText(LangText("IDS_PARAM_FILE_REFUSED"), {static_cast<std::int64_t>(problems.size())});
  for (const ParamFileProblem& problem : problems) text += "\n  " + ProblemText(problem);
  return text;
}

std::string NameChange(const std::string& before, const DeviceRecord& after) {
  if (before == after.NameText()) return {};
  return "DevName: " + TerminalText(before) + " → " + TerminalText(after.NameText()) + '\n';
}

}  // namespace

int WriteFleet(const WriteArgs& args, const std::string* password, Streams io) {
  std::vector<DeviceRecordPtr> records;
  for (const std::uint32_t address : args.addresses) records.push_back(CreateDeviceRecord(address));
  std::vector<std::string> changes(records.size());
  const FleetJob job = [&](FleetDevice& device) {
    DeviceRecord& record = device.record;
    const int read = ReadAllParams(record, device.host, true);
    if (read != 0) return read;
    const auto before = ImportedValues(record);
    const Mac macBefore = record.DevMac;
    const std::string nameBefore = record.NameText();
    std::vector<ParamFileProblem> problems;
    const TemplateTaken taken = TakeTemplate(record, args, problems);
    if (taken != TemplateTaken::kTaken) {
      device.failureText = taken == TemplateTaken::kRefused ? RefusalText(problems) : "cannot read " + *args.file;
      return 1;
    }
    if (args.dryRun) {
      std::ostringstream lines;
      PrintChanges(before, record, macBefore, lines);
      changes[device.index] = NameChange(nameBefore, record) + lines.str();
      return 0;
    }
    const int unlocked = RunUnlock(record, *password, device.host);
    if (unlocked != 0) return unlocked;
    if (device.host.stopRequested != 0) {
      device.host.PostLog(LangText("IDS_FLOW_STOPPED"));
      return kFlowStopped;
    }
    return WriteConfig(record, device.host);
  };
  FleetRunner runner(records, args.jobs.value_or(kFleetDefaultJobs));
  FleetDisplay display(io.err, StderrIsTerminal(io.err), AddressNames(records), false);
  CliHost guardHost(io.err);
  std::vector<FleetOutcome> outcomes;
  if (args.dryRun) {
    outcomes = runner.Run(job, display);
  } else {
    const InterruptGuard guard(guardHost, kWriteStopLeaves,
                               [&display](const std::string& line) { display.Notice(line); });
    outcomes = runner.Run(job, display, &guardHost.stopRequested);
  }
  display.Finish();
  if (args.dryRun) {
    for (std::size_t i = 0; i < records.size(); ++i) {
      std::istringstream lines(changes[i]);
      for (std::string line; std::getline(lines, line);) io.out << IpToText(args.addresses[i]) << ": " << line << '\n';
    }
  } else {
    io.out << TableLine({LangText("IDS_FLEET_COL_ADDRESS"), LangText("IDS_FLEET_COL_OUTCOME"),
                         LangText("IDS_FLEET_COL_TIME")})
           << '\n';
    for (std::size_t i = 0; i < records.size(); ++i) {
      io.out << TableLine({IpToText(args.addresses[i]), TerminalText(FleetOutcomeText(outcomes[i])),
                           SecondsText(outcomes[i].time)})
             << '\n';
    }
  }
  io.out << std::flush;
  PrintFleetCounts(outcomes, io.err);
  if (runner.StopRequested()) io.err << "tavrel-cli: stopped on request; " << kWriteStopLeaves << ".\n";
  return AllSucceeded(outcomes) ? kExitOk : kExitFailed;
}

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
  // One password for every device, read before the first is touched.
  std::optional<std::string> password;
  if (!parsed->dryRun) {
    password = ReadSecret(io, "Password: ");
    if (!password) {
      io.err << "tavrel-cli write: no password on standard input; nothing was sent\n";
      return kExitUsage;
    }
  }
  if (parsed->addresses.size() > 1) {
    const int result = WriteFleet(*parsed, password ? &*password : nullptr, io);
    if (password) SecureClear(*password);
    return result;
  }

  std::mutex logMutex;
  DeviceHost host(io.err, logMutex, "");
  host.allowMacChange = parsed->mac ? 1 : 0;
  const DeviceRecordPtr record = CreateDeviceRecord(parsed->addresses.front());
  if (ReadAllParams(*record, host, true) != 0) return kExitFailed;
  const auto before = ImportedValues(*record);
  const Mac macBefore = record->DevMac;
  const std::string nameBefore = record->NameText();
  // The port count is the device's, so a file of a smaller device is caught before anything
  // is unlocked.
  std::vector<ParamFileProblem> problems;
  const TemplateTaken taken = TakeTemplate(*record, *parsed, problems);
  if (taken == TemplateTaken::kRefused) {
    io.err << RefusalText(problems) << '\n';
    return kExitUsage;
  }
  if (taken == TemplateTaken::kUnreadable) {
    io.err << "tavrel-cli write: cannot read " << file << '\n';
    return kExitFailed;
  }
  if (parsed->dryRun) {
    io.out << NameChange(nameBefore, *record);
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
