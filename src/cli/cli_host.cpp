#include "cli/cli_host.h"

namespace tavrel::cli {

void CliHost::PostLog(const std::string& line, int kind) {
  if (kind != 0) return;
  const std::lock_guard lock(mutex_);
  (quiet_ ? err_ : out_) << line << '\n' << std::flush;
}

int CliHost::ShowMessage(const std::string& text, const std::string& caption, int) {
  const std::lock_guard lock(mutex_);
  err_ << caption << ": " << text << '\n' << std::flush;
  return 1;
}

}  // namespace tavrel::cli
