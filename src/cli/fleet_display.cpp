#include "cli/fleet_display.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "base/ipv4_text.h"
#include "base/text_format.h"
#include "cli/terminal_text.h"
#include "lang/language.h"
#include "maintenance/firmware_upload.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tavrel::cli {
namespace {

// A terminal redraws the block at most this often; an end is drawn at once.
constexpr std::chrono::milliseconds kRedrawEvery{100};

}  // namespace

bool StderrIsTerminal(std::ostream& err) {
#ifndef _WIN32
  return &err == &std::cerr && ::isatty(STDERR_FILENO) != 0;
#else
  (void)err;
  return false;
#endif
}

FleetDisplay::FleetDisplay(std::ostream& err, bool terminal, std::vector<std::string> names, bool firmware)
    : err_(err), terminal_(terminal), firmware_(firmware) {
  lines_.reserve(names.size());
  for (std::string& name : names) lines_.push_back(Line{std::move(name), "…", {}, 0});
  if (terminal_) {
    const std::lock_guard lock(mutex_);
    Draw();
  }
}

void FleetDisplay::DeviceStarted(std::size_t index) {
  const std::lock_guard lock(mutex_);
  lines_[index].dataStart = Clock::now();
}

void FleetDisplay::DeviceLog(std::size_t index, const std::string& line) {
  const std::lock_guard lock(mutex_);
  if (!terminal_) {
    err_ << lines_[index].name << ": " << TerminalLines(line) << '\n' << std::flush;
    return;
  }
  SetStatus(index, TerminalText(line), false);
}

void FleetDisplay::DeviceProgress(std::size_t index, int position, int low, int high) {
  (void)low;
  if (!firmware_) return;
  const std::lock_guard lock(mutex_);
  Line& line = lines_[index];
  const int total = std::max(high - 2, 0);
  if (position == 1) line.dataStart = Clock::now();
  const int sent = FirmwarePacketsSent(position, total);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - line.dataStart);
  const std::string text = FirmwareProgressText(sent, total, elapsed);
  if (terminal_) {
    SetStatus(index, text, false);
    return;
  }
  const int tenth = total > 0 ? sent * 10 / total : 0;
  if (position >= 1 && tenth > line.lastTenth) {
    line.lastTenth = tenth;
    err_ << line.name << ": " << text << '\n' << std::flush;
  }
}

void FleetDisplay::DeviceMessage(std::size_t index, const std::string& text) {
  const std::lock_guard lock(mutex_);
  Above(lines_[index].name + ": " + TerminalLines(text));
}

void FleetDisplay::DeviceEnded(std::size_t index, const FleetOutcome& outcome) {
  const std::lock_guard lock(mutex_);
  const std::string text = TerminalText(FleetOutcomeText(outcome));
  if (!terminal_) {
    err_ << lines_[index].name << ": " << text << '\n' << std::flush;
    return;
  }
  SetStatus(index, text, true);
}

void FleetDisplay::Notice(const std::string& line) {
  const std::lock_guard lock(mutex_);
  Above(line);
}

void FleetDisplay::Finish() {
  const std::lock_guard lock(mutex_);
  if (terminal_) Draw();
}

void FleetDisplay::SetStatus(std::size_t index, std::string status, bool now) {
  lines_[index].status = std::move(status);
  if (now || Clock::now() - lastDraw_ >= kRedrawEvery) Draw();
}

void FleetDisplay::Above(const std::string& line) {
  if (!terminal_) {
    err_ << line << '\n' << std::flush;
    return;
  }
  // Up to the block's first line and clear it all, so the line takes its place and the block
  // follows below.
  if (drawn_ > 0) err_ << "\033[" << drawn_ << "A\r\033[J";
  drawn_ = 0;
  err_ << line << '\n';
  Draw();
}

void FleetDisplay::Draw() {
  if (drawn_ > 0) err_ << "\033[" << drawn_ << 'A';
  for (const Line& line : lines_) err_ << "\r\033[K" << line.name << "  " << line.status << '\n';
  drawn_ = lines_.size();
  lastDraw_ = Clock::now();
  err_ << std::flush;
}

std::vector<std::string> AddressNames(const std::vector<DeviceRecordPtr>& records) {
  std::vector<std::string> names;
  names.reserve(records.size());
  for (const DeviceRecordPtr& record : records) names.push_back(IpToText(record->CurrentIp));
  return names;
}

std::string SecondsText(std::chrono::milliseconds time) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(time.count()) / 1000.0);
  return text;
}

const char* FleetStateName(FleetState state) {
  switch (state) {
    case FleetState::kSucceeded:
      return "succeeded";
    case FleetState::kFailed:
      return "failed";
    case FleetState::kStopped:
      return "stopped";
    case FleetState::kNotStarted:
      return "not-started";
    case FleetState::kBusy:
      return "busy";
  }
  return "failed";
}

bool AllSucceeded(const std::vector<FleetOutcome>& outcomes) {
  return std::all_of(outcomes.begin(), outcomes.end(),
                     [](const FleetOutcome& o) { return o.state == FleetState::kSucceeded; });
}

void PrintFleetCounts(const std::vector<FleetOutcome>& outcomes, std::ostream& err) {
  const auto succeeded = std::count_if(outcomes.begin(), outcomes.end(),
                                       [](const FleetOutcome& o) { return o.state == FleetState::kSucceeded; });
  const auto all = static_cast<std::int64_t>(outcomes.size());
  err << FormatText(LangText("IDS_FLEET_SUMMARY"), {all, std::int64_t{succeeded}, all - succeeded}) << '\n'
      << std::flush;
}

std::string TableLine(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += '\t';
    line += cells[i];
  }
  return line;
}

}  // namespace tavrel::cli
