#include "cli/cli_host.h"

namespace tavrel::cli {

CliHost::~CliHost() {
  const std::lock_guard lock(mutex_);
  ReleaseHeld();
}

void CliHost::PostLog(const std::string& line, int kind) {
  if (kind != 0) return;
  const std::lock_guard lock(mutex_);
  ReleaseHeld();
  if (result_ != nullptr) {
    held_ = line;
    return;
  }
  err_ << line << '\n' << std::flush;
}

int CliHost::ShowMessage(const std::string& text, const std::string& caption, int) {
  const std::lock_guard lock(mutex_);
  ReleaseHeld();
  err_ << caption << ": " << text << '\n' << std::flush;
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
