#include "cli/cli_host.h"

#include "cli/terminal_text.h"

namespace tavrel::cli {

CliHost::~CliHost() {
  const std::lock_guard lock(mutex_);
  ReleaseHeld();
}

void CliHost::PostLog(const std::string& line, int kind) {
  if (kind != 0) return;
  const std::lock_guard lock(mutex_);
  ReleaseHeld();
  // A log line may carry a device's name; none of its bytes may drive the terminal.
  if (result_ != nullptr) {
    held_ = TerminalLines(line);
    return;
  }
  err_ << TerminalLines(line) << '\n' << std::flush;
}

int CliHost::ShowMessage(const std::string& text, const std::string& caption, int) {
  const std::lock_guard lock(mutex_);
  ReleaseHeld();
  err_ << TerminalLines(caption + ": " + text) << '\n' << std::flush;
  return 1;
}

void CliHost::Finish(bool succeeded) {
  const std::lock_guard lock(mutex_);
  if (!held_) return;
  (succeeded ? *result_ : err_) << *held_ << '\n' << std::flush;
  held_.reset();
}

void CliHost::ReleaseHeld() {
  if (!held_) return;
  err_ << *held_ << '\n' << std::flush;
  held_.reset();
}

}  // namespace tavrel::cli
