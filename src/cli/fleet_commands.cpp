#include "cli/fleet_commands.h"

#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

#include "app/settings.h"
#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "base/secure_memory.h"
#include "base/text_format.h"
#include "cli/cli_host.h"
#include "cli/fleet_display.h"
#include "cli/interrupt_guard.h"
#include "cli/json_text.h"
#include "cli/search_command.h"
#include "cli/terminal_text.h"
#include "fleet/device_backup.h"
#include "fleet/fleet_runner.h"
#include "lang/language.h"
#include "maintenance/firmware_package.h"
#include "maintenance/firmware_upload.h"
#include "params/read_flow.h"
#include "search/search_range.h"

namespace tavrel::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFirmwareStopLeaves = "each device still uploading stays in update mode without a whole firmware";

std::string JsonField(const char* key, const std::string& value) { return JsonString(key) + ':' + JsonString(value); }
std::string JsonField(const char* key, long long value) { return JsonString(key) + ':' + std::to_string(value); }

std::string ProblemList(const std::vector<ParamFileProblem>& problems) {
  std::string list;
  for (const ParamFileProblem& problem : problems) list += (list.empty() ? "" : ", ") + ProblemText(problem);
  return list;
}

std::string UtcText(std::chrono::system_clock::time_point at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm parts{};
#ifndef _WIN32
  ::gmtime_r(&seconds, &parts);
#else
  ::gmtime_s(&parts, &seconds);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

bool HasMac(const DeviceRecord& record) {
  for (const auto byte : record.DevMac) {
    if (byte != 0) return true;
  }
  return false;
}

// A range the search may not cover is a usage error; any other failure to find devices is not.
int FindFailure(const FleetTargets& targets) {
  if (targets.range && !CheckSearchRange(targets.range->rangeStart, targets.range->rangeEnd).empty()) {
    return kExitUsage;
  }
  return kExitFailed;
}

// The devices the targets name, or nullopt with the exit status when none could be found (the
// reason on standard error).
std::optional<std::vector<DeviceRecordPtr>> FindSomeDevices(const FleetTargets& targets, Streams io, int& exitCode) {
  auto found = FindDevices(targets, io);
  if (!found) {
    exitCode = FindFailure(targets);
    return std::nullopt;
  }
  if (found->empty()) {
    io.err << LangText("IDS_FLEET_NO_DEVICES") << '\n';
    exitCode = kExitFailed;
    return std::nullopt;
  }
  return found;
}

}  // namespace

int FirmwareFleet(const FirmwareArgs& args, Streams io) {
  PackageLoad package = LoadFirmwarePackage(args.package);
  if (!package.Ok()) {
    io.err << LangText(package.errorKey) << '\n';
    return kExitFailed;
  }
  const auto image = std::make_shared<const std::vector<std::uint8_t>>(std::move(package.image));
  std::vector<DeviceRecordPtr> records;
  records.reserve(args.addresses.size());
  for (const std::uint32_t address : args.addresses) records.push_back(CreateDeviceRecord(address));

  FleetRunner runner(records, args.jobs.value_or(kFleetDefaultJobs));
  FleetDisplay display(io.err, StderrIsTerminal(io.err), AddressNames(records), true);
  CliHost guardHost(io.err);
  std::vector<FleetOutcome> outcomes;
  {
    const InterruptGuard guard(guardHost, kFirmwareStopLeaves,
                               [&display](const std::string& line) { display.Notice(line); });
    outcomes = runner.Run(FirmwareFleetJob(image), display, &guardHost.stopRequested);
  }
  display.Finish();

  if (args.json) {
    io.out << '[';
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      const FleetOutcome& o = outcomes[i];
      io.out << (i == 0 ? "\n{" : ",\n{") << JsonField("CurrentIp", IpToText(args.addresses[i])) << ','
             << JsonField("Outcome", FleetStateName(o.state)) << ',' << JsonField("Failure", o.failureText) << ','
             << JsonField("Acknowledged", FirmwareAcknowledged(o)) << ','
             << JsonField("Packets", FirmwarePacketCount(image->size())) << ','
             << JsonField("TimeMs", static_cast<long long>(o.time.count())) << '}';
    }
    io.out << "\n]\n";
  } else {
    io.out << TableLine({LangText("IDS_FLEET_COL_ADDRESS"), LangText("IDS_FLEET_COL_OUTCOME"),
                         LangText("IDS_FLEET_COL_PACKETS"), LangText("IDS_FLEET_COL_TIME")})
           << '\n';
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      const FleetOutcome& o = outcomes[i];
      io.out << TableLine(
                    {IpToText(args.addresses[i]), TerminalText(FleetOutcomeText(o)),
                     std::to_string(FirmwareAcknowledged(o)) + "/" + std::to_string(FirmwarePacketCount(image->size())),
                     SecondsText(o.time)})
             << '\n';
    }
  }
  io.out << std::flush;
  PrintFleetCounts(outcomes, io.err);
  if (runner.StopRequested()) {
    io.err << "tavrel-cli: stopped on request; " << kFirmwareStopLeaves << ".\n";
  }
  return AllSucceeded(outcomes) ? kExitOk : kExitFailed;
}

int Backup(const std::vector<std::string>& args, Streams io) {
  const std::optional<BackupArgs> parsed = ParseBackupArgs(args, io.err);
  if (!parsed) return kExitUsage;
  const fs::path dir = parsed->dir;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) {
    io.err << "tavrel-cli backup: cannot make the folder " << TerminalText(parsed->dir) << '\n';
    return kExitFailed;
  }
  int exitCode = kExitOk;
  const auto found = FindSomeDevices(parsed->targets, io, exitCode);
  if (!found) return exitCode;
  const std::vector<DeviceRecordPtr>& records = *found;

  std::vector<BackupResult> results(records.size());
  const FleetJob job = [&](FleetDevice& device) {
    std::string failure;
    const int result = BackupDevice(device.record, device.host, dir, results[device.index], failure);
    if (!failure.empty()) device.failureText = failure;
    return result;
  };
  FleetRunner runner(records, parsed->jobs.value_or(kFleetDefaultJobs));
  FleetDisplay display(io.err, StderrIsTerminal(io.err), AddressNames(records), false);
  const std::vector<FleetOutcome> outcomes = runner.Run(job, display);
  display.Finish();

  // The devices whose own values a later restore would refuse, named where a script and a
  // person both find them.
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto& problems = results[i].problems;
    if (problems.empty()) continue;
    io.err << TerminalLines(FormatText(
                  LangText("IDS_FLEET_CHECK_PROBLEMS"),
                  {IpToText(records[i]->CurrentIp), static_cast<std::int64_t>(problems.size()), ProblemList(problems)}))
           << '\n';
  }

  std::string inventory = "[";
  for (std::size_t i = 0; i < records.size(); ++i) {
    const DeviceRecord& r = *records[i];
    const BackupResult& b = results[i];
    std::string problems = "[";
    for (const ParamFileProblem& p : b.problems)
      problems += (problems.size() > 1 ? "," : "") + JsonString(ProblemText(p));
    problems += ']';
    inventory += (i == 0 ? "\n{" : ",\n{") + JsonField("CurrentIp", IpToText(r.CurrentIp)) + ',' +
                 JsonField("DevMac", HasMac(r) ? r.MacText() : "") + ',' + JsonField("DevName", r.NameText()) + ',' +
                 JsonField("DevVersion", r.VersionText()) + ',' + JsonField("PortCount", r.PortCount) + ',' +
                 JsonField("ExtKind", r.ExtKind) + ',' +
                 JsonField("File", b.written ? b.file.filename().string() : "") + ',' +
                 JsonField("BackupTime", b.written ? UtcText(b.at) : "") + ',' +
                 JsonField("Outcome", FleetStateName(outcomes[i].state)) + ',' +
                 JsonField("Failure", outcomes[i].failureText) + ",\"CheckProblems\":" + problems + '}';
  }
  inventory += "\n]\n";
  const fs::path inventoryPath = dir / "inventory.json";
  const bool inventoryWritten = ReplaceFileContents(inventoryPath, inventory);
  if (!inventoryWritten) {
    io.err << TerminalLines(FormatText(LangText("IDS_FLEET_CANNOT_WRITE_FILE"), {inventoryPath.string()})) << '\n';
  }

  if (parsed->json) {
    io.out << inventory;
  } else {
    io.out << TableLine({LangText("IDS_FLEET_COL_ADDRESS"), "MAC", LangText("IDS_FLEET_COL_OUTCOME"),
                         LangText("IDS_FLEET_COL_FILE"), LangText("IDS_FLEET_COL_TIME")})
           << '\n';
    for (std::size_t i = 0; i < records.size(); ++i) {
      const DeviceRecord& r = *records[i];
      io.out << TableLine(
                    {IpToText(r.CurrentIp), HasMac(r) ? r.MacText() : "-", TerminalText(FleetOutcomeText(outcomes[i])),
                     results[i].written ? TerminalText(results[i].file.string()) : "-", SecondsText(outcomes[i].time)})
             << '\n';
    }
  }
  io.out << std::flush;
  PrintFleetCounts(outcomes, io.err);
  return AllSucceeded(outcomes) && inventoryWritten ? kExitOk : kExitFailed;
}

int Restore(const std::vector<std::string>& args, Streams io) {
  const std::optional<RestoreArgs> parsed = ParseRestoreArgs(args, io.err);
  if (!parsed) return kExitUsage;
  const fs::path dir = parsed->dir;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    io.err << "tavrel-cli restore: no such folder: " << TerminalText(parsed->dir) << "; nothing was sent\n";
    return kExitUsage;
  }
  std::string password;
  if (parsed->passwordStdin) {
    const std::optional<std::string> typed = ReadSecret(io, "Password: ");
    if (!typed) {
      io.err << "tavrel-cli restore: no password on standard input; nothing was sent\n";
      return kExitUsage;
    }
    password = *typed;
  } else {
    AppSettings settings;
    if (LoadSettings(settings).passwordUnreadable) io.err << LangText("IDS_STORED_PWD_UNREADABLE") << '\n';
    password = settings.unlockPassword;
  }
  int exitCode = kExitOk;
  const auto found = FindSomeDevices(parsed->targets, io, exitCode);
  if (!found) return exitCode;
  const std::vector<DeviceRecordPtr>& records = *found;

  std::vector<std::string> files(records.size());
  std::vector<char> noFile(records.size(), 0);
  const FleetJob job = [&](FleetDevice& device) {
    DeviceRecord& record = device.record;
    const int read = ReadAllParams(record, device.host, false);
    if (read != 0) return read;
    const fs::path path = BackupFilePath(dir, record);
    std::error_code fileError;
    if (!fs::is_regular_file(path, fileError)) {
      noFile[device.index] = 1;
      return 0;
    }
    files[device.index] = path.string();
    const IniFile file = IniFile::Load(path);
    if (!file.Existed()) {
      device.failureText = "cannot read " + path.string();
      return 1;
    }
    const std::vector<ParamFileProblem> problems = CheckRestoreFile(file, record);
    if (!problems.empty()) {
      device.failureText =
          FormatText(LangText("IDS_FLEET_FILE_REFUSED"),
                     {path.filename().string(), static_cast<std::int64_t>(problems.size()), ProblemList(problems)});
      return 1;
    }
    return RestoreDevice(record, device.host, file, password);
  };
  FleetRunner runner(records, parsed->jobs.value_or(kFleetDefaultJobs));
  FleetDisplay display(io.err, StderrIsTerminal(io.err), AddressNames(records), false);
  CliHost guardHost(io.err);
  std::vector<FleetOutcome> outcomes;
  {
    const InterruptGuard guard(guardHost, kWriteStopLeaves,
                               [&display](const std::string& line) { display.Notice(line); });
    outcomes = runner.Run(job, display, &guardHost.stopRequested);
  }
  SecureClear(password);
  display.Finish();

  const auto outcomeText = [&](std::size_t i) {
    if (noFile[i] != 0) return FormatText(LangText("IDS_FLEET_NO_FILE"), {records[i]->MacText()});
    return FleetOutcomeText(outcomes[i]);
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (noFile[i] != 0) io.err << IpToText(records[i]->CurrentIp) << ": " << outcomeText(i) << '\n';
  }
  if (parsed->json) {
    io.out << '[';
    for (std::size_t i = 0; i < records.size(); ++i) {
      const DeviceRecord& r = *records[i];
      io.out << (i == 0 ? "\n{" : ",\n{") << JsonField("CurrentIp", IpToText(r.CurrentIp)) << ','
             << JsonField("DevMac", HasMac(r) ? r.MacText() : "") << ','
             << JsonField("Outcome", noFile[i] != 0 ? "no-file" : FleetStateName(outcomes[i].state)) << ','
             << JsonField("Failure", outcomes[i].failureText) << ',' << JsonField("File", files[i]) << ','
             << JsonField("TimeMs", static_cast<long long>(outcomes[i].time.count())) << '}';
    }
    io.out << "\n]\n";
  } else {
    io.out << TableLine({LangText("IDS_FLEET_COL_ADDRESS"), "MAC", LangText("IDS_FLEET_COL_OUTCOME"),
                         LangText("IDS_FLEET_COL_FILE"), LangText("IDS_FLEET_COL_TIME")})
           << '\n';
    for (std::size_t i = 0; i < records.size(); ++i) {
      const DeviceRecord& r = *records[i];
      io.out << TableLine({IpToText(r.CurrentIp), HasMac(r) ? r.MacText() : "-", TerminalText(outcomeText(i)),
                           files[i].empty() ? "-" : TerminalText(files[i]), SecondsText(outcomes[i].time)})
             << '\n';
    }
  }
  io.out << std::flush;
  std::int64_t restored = 0;
  std::int64_t withoutFile = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (noFile[i] != 0) {
      ++withoutFile;
    } else if (outcomes[i].state == FleetState::kSucceeded) {
      ++restored;
    }
  }
  const auto all = static_cast<std::int64_t>(records.size());
  io.err << FormatText(LangText("IDS_FLEET_RESTORE_SUMMARY"),
                       {all, restored, all - restored - withoutFile, withoutFile})
         << '\n';
  if (runner.StopRequested()) io.err << "tavrel-cli: stopped on request; " << kWriteStopLeaves << ".\n";
  return AllSucceeded(outcomes) ? kExitOk : kExitFailed;
}

}  // namespace tavrel::cli
