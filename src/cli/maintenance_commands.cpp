#include "cli/maintenance_commands.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>

#include "base/code_page.h"
#include "base/ipv4_text.h"
#include "base/text_format.h"
#include "cli/cli_host.h"
#include "lang/language.h"
#include "maintenance/device_maintenance.h"
#include "maintenance/firmware_package.h"
#include "maintenance/firmware_upload.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tavrel::cli {
namespace {


// The one address argument of a command, or a usage message.
std::optional<std::uint32_t> AddressArgument(const std::string& command, const std::vector<std::string>& args,
                                             const char* usage, Streams io) {
  if (args.empty()) {
    io.err << "usage: tavrel-cli " << usage << '\n';
    return std::nullopt;
  }
  const auto address = ParseAddress(args[0]);
  if (!address) io.err << "tavrel-cli " << command << ": not an IPv4 address: " << args[0] << '\n';
  return address;
}

bool StdoutIsTerminal(const Streams& io) {
#ifndef _WIN32
  return &io.out == &std::cout && ::isatty(STDOUT_FILENO) != 0;
#else
  (void)io;
  return false;
#endif
}

// Shows the upload: log lines on standard output, the message boxes' texts on standard error,
// and progress as a bar redrawn in place on a terminal, or as a line every tenth otherwise.
class FirmwareHost : public FlowHost {
 public:
  FirmwareHost(std::ostream& out, std::ostream& err, bool terminal) : out_(out), err_(err), terminal_(terminal) {}

  void PostLog(const std::string& line, int kind) override {
    if (kind != 0) return;
    const std::lock_guard lock(mutex_);
    ClearBar();
    out_ << line << '\n';
    DrawBar();
    out_ << std::flush;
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
    if (terminal_) {
      ClearBar();
      barShown_ = true;
      DrawBar();
      out_ << std::flush;
      return;
    }
    const int sent = FirmwarePacketsSent(position, total_);
    const int tenth = total_ > 0 ? sent * 10 / total_ : 0;
    if (position >= 1 && tenth > lastTenth_) {
      lastTenth_ = tenth;
      out_ << ProgressText() << '\n' << std::flush;
    }
  }
  void PostDeviceUpdate(std::shared_ptr<DeviceRecord>) override {}
  int ShowMessage(const std::string& text, const std::string&, int) override {
    const std::lock_guard lock(mutex_);
    ClearBar();
    out_ << std::flush;
    err_ << text << '\n' << std::flush;
    DrawBar();
    out_ << std::flush;
    return 1;
  }
  void PostSearchEnded() override {}

  // Leaves the bar's last state on its own line.
  void Finish() {
    const std::lock_guard lock(mutex_);
    if (terminal_ && barShown_) out_ << '\n' << std::flush;
    barShown_ = false;
  }

 private:
  std::string ProgressText() const {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - dataStart_);
    return FirmwareProgressText(FirmwarePacketsSent(position_, total_), total_, elapsed);
  }
  void ClearBar() {
    if (terminal_ && barShown_) out_ << "\r\033[K";
  }
  void DrawBar() {
    if (!terminal_ || !barShown_) return;
    constexpr int kWidth = 30;
    const int sent = FirmwarePacketsSent(position_, total_);
    const int filled = total_ > 0 ? sent * kWidth / total_ : 0;
    out_ << '[' << std::string(static_cast<std::size_t>(filled), '#')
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
  std::chrono::steady_clock::time_point dataStart_ = std::chrono::steady_clock::now();
};

}  // namespace

int Passwd(const std::vector<std::string>& args, Streams io) {
  const char* usage = "passwd IP   (old, then new password on standard input, one a line)";
  const auto address = AddressArgument("passwd", args, usage, io);
  if (!address) return kExitUsage;
  if (args.size() != 1) {
    io.err << "usage: tavrel-cli " << usage << '\n';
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
    io.err << "请输入不多于 " << kMaxNewPasswordChars << " 个的字符。\n";
    return kExitUsage;
  }
  CliHost host(io.out, io.err, false);
  auto record = CreateDeviceRecord(*address);
  return ChangePassword(*record, *oldPassword, *newPassword, host) == 0 ? kExitOk : kExitFailed;
}

int Restart(const std::vector<std::string>& args, Streams io) {
  const char* usage = "restart IP";
  const auto address = AddressArgument("restart", args, usage, io);
  if (!address) return kExitUsage;
  if (args.size() != 1) {
    io.err << "usage: tavrel-cli " << usage << '\n';
    return kExitUsage;
  }
  CliHost host(io.out, io.err, false);
  auto record = CreateDeviceRecord(*address);
  return RestartDevice(*record, host) == 0 ? kExitOk : kExitFailed;
}

int Reset(const std::vector<std::string>& args, Streams io) {
  const char* usage = "reset IP --yes";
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
  CliHost host(io.out, io.err, false);
  auto record = CreateDeviceRecord(*address);
  return ResetDevice(*record, host) == 0 ? kExitOk : kExitFailed;
}

int Firmware(const std::vector<std::string>& args, Streams io) {
  const char* usage = "firmware IP PACKAGE.tqf";
  const auto address = AddressArgument("firmware", args, usage, io);
  if (!address) return kExitUsage;
  if (args.size() != 2) {
    io.err << "usage: tavrel-cli " << usage << '\n';
    return kExitUsage;
  }
  PackageLoad package = LoadFirmwarePackage(args[1]);
  if (!package.Ok()) {
    io.err << LangText(package.errorKey) << '\n';
    return kExitFailed;
  }
  FirmwareHost host(io.out, io.err, StdoutIsTerminal(io));
  auto record = CreateDeviceRecord(*address);
  record->FirmwareImage = std::move(package.image);
  const int result = UploadFirmware(*record, host);
  host.Finish();
  return result == 0 ? kExitOk : kExitFailed;
}

}  // namespace tavrel::cli
