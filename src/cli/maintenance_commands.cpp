#include "cli/maintenance_commands.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "base/code_page.h"
#include "base/ipv4_text.h"
#include "base/text_format.h"
#include "cli/cli_host.h"
#include "cli/fleet_commands.h"
#include "cli/interrupt_guard.h"
#include "cli/terminal_text.h"
#include "lang/language.h"
#include "maintenance/device_maintenance.h"
#include "maintenance/firmware_package.h"
#include "maintenance/firmware_upload.h"
#include "protocol/commands.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tavrel::cli {
namespace {

// The one address argument of a command, or a usage message.
std::optional<std::uint32_t> AddressArgument(const std::string& command, const std::vector<std::string>& args,
                                             const char* usage, Streams io) {
  if (args.empty()) {
    io.err << usage;
    return std::nullopt;
  }
  const auto address = ParseAddress(args[0]);
  if (!address) io.err << "tavrel-cli " << command << ": not an IPv4 address: " << args[0] << '\n';
  return address;
}

bool StderrIsTerminal(const Streams& io) {
#ifndef _WIN32
  return &io.err == &std::cerr && ::isatty(STDERR_FILENO) != 0;
#else
  (void)io;
  return false;
#endif
}

// Shows the upload on the error stream: log lines, the message boxes' texts, and progress as a
// bar redrawn in place on a terminal, or as a line every tenth otherwise. The end command's
// outcome line is held back for Finish, which puts it on standard output as the result when the
// upload succeeded. It follows the upload's steps from the lines it logs, so it can tell which
// command a stop waits for and how many packets the device acknowledged.
class FirmwareHost : public FlowHost {
 public:
  enum class Step { kEntering, kErasing, kSending, kEnding, kOver };

  FirmwareHost(std::ostream& out, std::ostream& err, bool terminal) : out_(out), err_(err), terminal_(terminal) {}

  void PostLog(const std::string& line, int kind) override {
    if (kind != 0) return;
    const std::lock_guard lock(mutex_);
    ReleaseHeld();
    if (line == LangText("IDS_BEGIN_EREASE_FIRMWIRE")) {
      step_ = Step::kErasing;
    } else if (line == LangText("IDS_UPDATEING")) {
      step_ = Step::kSending;
    } else if (line == LangText("IDS_SEND_FIRMWIRE_END")) {
      step_ = Step::kEnding;
    } else if (step_ == Step::kEnding) {
      held_ = line;
      step_ = Step::kOver;
      return;
    } else if (step_ == Step::kSending) {
      // Nothing is logged between two packets: a line here ends the data phase early.
      step_ = Step::kOver;
    }
    Say(line);
  }
  void PostProgressRange(int low, int high) override {
    const std::lock_guard lock(mutex_);
    (void)low;
    total_ = std::max(high - 2, 0);
    position_ = 0;
  }
  void PostProgress(int position) override {
    const std::lock_guard lock(mutex_);
    if (position == 1) dataStart_ = std::chrono::steady_clock::now();
    position_ = position;
    // Position i + 2 follows the acknowledgement of packet i, as long as the data phase lasts;
    // the position the upload posts once it is over is where its counter stood, one further.
    if (step_ == Step::kSending) acknowledged_ = FirmwarePacketsSent(position, total_);
    if (terminal_) {
      ClearBar();
      barShown_ = true;
      DrawBar();
      err_ << std::flush;
      return;
    }
    const int sent = FirmwarePacketsSent(position, total_);
    const int tenth = total_ > 0 ? sent * 10 / total_ : 0;
    if (position >= 1 && tenth > lastTenth_) {
      lastTenth_ = tenth;
      err_ << ProgressText() << '\n' << std::flush;
    }
  }
  void PostDeviceUpdate(std::shared_ptr<DeviceRecord>) override {}
  int ShowMessage(const std::string& text, const std::string&, int) override {
    const std::lock_guard lock(mutex_);
    ReleaseHeld();
    if (step_ == Step::kSending) step_ = Step::kOver;
    Say(text);
    return 1;
  }
  void PostSearchEnded() override {}

  // A line of the program's own (the interrupt guard's), put between the bar's redraws.
  void Notice(const std::string& line) {
    const std::lock_guard lock(mutex_);
    Say(line);
  }

  // What a stop asked for now waits for, when that command is one of the slow ones.
  std::string WaitNote() {
    const std::lock_guard lock(mutex_);
    if (step_ == Step::kEntering) {
      return "waiting for the device to enter update mode first, which can take up to " +
             std::to_string(kEnterUpdateTimeout / 1000) + " s";
    }
    if (step_ == Step::kErasing) {
      return "waiting for the erase to end first, which can take up to " + std::to_string(kEraseTimeout / 1000) + " s";
    }
    return {};
  }

  int Acknowledged() {
    const std::lock_guard lock(mutex_);
    return acknowledged_;
  }
  int Total() {
    const std::lock_guard lock(mutex_);
    return total_;
  }

  // Leaves the bar's last state on its own line and gives the held outcome line its stream.
  void Finish(bool succeeded) {
    const std::lock_guard lock(mutex_);
    if (terminal_ && barShown_) err_ << '\n' << std::flush;
    barShown_ = false;
    if (held_) (succeeded ? out_ : err_) << TerminalLines(*held_) << '\n' << std::flush;
    held_.reset();
  }

 private:
  void Say(const std::string& line) {
    ClearBar();
    err_ << TerminalLines(line) << '\n';
    DrawBar();
    err_ << std::flush;
  }
  void ReleaseHeld() {
    if (!held_) return;
    Say(*held_);
    held_.reset();
  }
  std::string ProgressText() const {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - dataStart_);
    return FirmwareProgressText(FirmwarePacketsSent(position_, total_), total_, elapsed);
  }
  void ClearBar() {
    if (terminal_ && barShown_) err_ << "\r\033[K";
  }
  void DrawBar() {
    if (!terminal_ || !barShown_) return;
    constexpr int kWidth = 30;
    const int sent = FirmwarePacketsSent(position_, total_);
    const int filled = total_ > 0 ? sent * kWidth / total_ : 0;
    err_ << '[' << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(kWidth - filled), '.') << "] " << ProgressText();
  }

  std::mutex mutex_;
  std::ostream& out_;
  std::ostream& err_;
  bool terminal_;
  bool barShown_ = false;
  int total_ = 0;
  int position_ = 0;
  int lastTenth_ = 0;
  int acknowledged_ = 0;
  Step step_ = Step::kEntering;
  std::optional<std::string> held_;
  std::chrono::steady_clock::time_point dataStart_ = std::chrono::steady_clock::now();
};

}  // namespace

int Passwd(const std::vector<std::string>& args, Streams io) {
  const char* usage = kPasswdUsage;
  const auto address = AddressArgument("passwd", args, usage, io);
  if (!address) return kExitUsage;
  if (args.size() != 1) {
    io.err << usage;
    return kExitUsage;
  }
  const std::optional<std::string> oldPassword = ReadSecret(io, "Old password: ");
  const std::optional<std::string> newPassword = oldPassword ? ReadSecret(io, "New password: ") : std::nullopt;
  if (!newPassword) {
    io.err << "tavrel-cli passwd: expected the old and the new password on standard input, one a line; "
              "nothing was sent\n";
    return kExitUsage;
  }
  if (io.inIsTerminal && ReadSecret(io, "New password again: ") != newPassword) {
    io.err << LangText("IDS_NEWPWD_CHECK_FAILED") << '\n';
    return kExitUsage;
  }
  // The dialog's confirmation box takes no more characters than this; the message is the one
  // its check shows.
  if (Utf8Length(*newPassword) > kMaxNewPasswordChars) {
    io.err << FormatText(LangText("IDS_DDX_TOO_LONG"), {std::int64_t{kMaxNewPasswordChars}}) << "\n";
    return kExitUsage;
  }
  CliHost host(io.err, io.out);
  auto record = CreateDeviceRecord(*address);
  const bool changed = ChangePassword(*record, *oldPassword, *newPassword, host) == 0;
  host.Finish(changed);
  return changed ? kExitOk : kExitFailed;
}

int Restart(const std::vector<std::string>& args, Streams io) {
  const char* usage = kRestartUsage;
  const auto address = AddressArgument("restart", args, usage, io);
  if (!address) return kExitUsage;
  if (args.size() != 1) {
    io.err << usage;
    return kExitUsage;
  }
  CliHost host(io.err, io.out);
  auto record = CreateDeviceRecord(*address);
  const bool restarted = RestartDevice(*record, host) == 0;
  host.Finish(restarted);
  return restarted ? kExitOk : kExitFailed;
}

int Reset(const std::vector<std::string>& args, Streams io) {
  const char* usage = kResetUsage;
  const auto address = AddressArgument("reset", args, usage, io);
  if (!address) return kExitUsage;
  bool confirmed = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] != "--yes") {
      io.err << "tavrel-cli reset: unexpected argument: " << args[i] << '\n';
      return kExitUsage;
    }
    confirmed = true;
  }
  if (!confirmed) {
    io.err << LangText("IDS_RESET_DEV_WARNING") << '\n'
           << "tavrel-cli reset: this puts every parameter of the device back to its factory state; "
              "nothing was sent. Add --yes to do it.\n";
    return kExitUsage;
  }
  CliHost host(io.err, io.out);
  auto record = CreateDeviceRecord(*address);
  const bool reset = ResetDevice(*record, host) == 0;
  host.Finish(reset);
  return reset ? kExitOk : kExitFailed;
}

int Firmware(const std::vector<std::string>& args, Streams io) {
  const std::optional<FirmwareArgs> parsed = ParseFirmwareArgs(args, io.err);
  if (!parsed) return kExitUsage;
  // One device keeps its own display: the upload's steps and a bar, its outcome as the result.
  if (parsed->addresses.size() > 1 || parsed->json || parsed->jobs) return FirmwareFleet(*parsed, io);
  const std::uint32_t* address = &parsed->addresses.front();
  PackageLoad package = LoadFirmwarePackage(parsed->package);
  if (!package.Ok()) {
    io.err << LangText(package.errorKey) << '\n';
    return kExitFailed;
  }
  FirmwareHost host(io.out, io.err, StderrIsTerminal(io));
  auto record = CreateDeviceRecord(*address);
  record->FirmwareImage = std::move(package.image);
  int result = 0;
  {
    const InterruptGuard guard(
        host, "the device stays in update mode without a whole firmware",
        [&host](const std::string& line) { host.Notice(line); }, [&host] { return host.WaitNote(); });
    result = UploadFirmware(*record, host);
  }
  host.Finish(result == 0);
  ReportStopped(result,
                "the device is in update mode, " + std::to_string(host.Acknowledged()) + " of " +
                    std::to_string(host.Total()) +
                    " packets acknowledged; it has no whole firmware until the package is uploaded again",
                io.err);
  return result == 0 ? kExitOk : kExitFailed;
}

}  // namespace tavrel::cli
