#include "cli/interrupt_guard.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/signalfd.h>
#endif

namespace tavrel::cli {

#ifndef _WIN32
namespace {

constexpr std::array kGuardedSignals{SIGINT, SIGTERM, SIGHUP};
// Written by the guard's end: the watcher returns.
constexpr unsigned char kStopWatching = 0;

// Made once and never closed: a handler still running as a guard ends must not write to a
// descriptor that was closed and then reused for something else.
int signalPipe[2] = {-1, -1};

extern "C" void OnGuardedSignal(int signal) {
  const int savedErrno = errno;
  const auto byte = static_cast<unsigned char>(signal);
  if (::write(signalPipe[1], &byte, 1) < 0) {
    // A full pipe already holds more signals than need counting.
  }
  errno = savedErrno;
}

bool OpenSignalPipe() {
  if (signalPipe[0] >= 0) return true;
  return ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

// Signals that reached an earlier guard after its watcher had gone belong to nobody now.
void DrainSignalPipe() {
  unsigned char bytes[64];
  while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
  }
}

sigset_t GuardedSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kGuardedSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

struct InterruptGuard::Saved {
  sigset_t previousMask{};
  std::array<struct sigaction, kGuardedSignals.size()> previous{};
  struct sigaction previousPipe {};
  // Where the watcher reads the signals that every thread blocks, or -1.
  int signalFd = -1;
  std::atomic<bool> stopping{false};
  bool active = false;

  void Restore() {
    for (std::size_t i = 0; i < kGuardedSignals.size(); ++i) ::sigaction(kGuardedSignals[i], &previous[i], nullptr);
    ::sigaction(SIGPIPE, &previousPipe, nullptr);
    // Only what the guard blocked is unblocked again.
    sigset_t unblock;
    sigemptyset(&unblock);
    for (const int signal : kGuardedSignals) {
      if (sigismember(&previousMask, signal) == 0) sigaddset(&unblock, signal);
    }
#ifdef __linux__
    if (signalFd >= 0) {
      // A signal the watcher did not read would take its old meaning the moment it is unblocked,
      // ending the program after the work it was kept from cutting; the work is done, so it is dropped.
      const timespec now{0, 0};
      while (sigtimedwait(&unblock, nullptr, &now) > 0) {
      }
      ::close(signalFd);
      signalFd = -1;
    }
#endif
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    active = false;
  }
};
#else
struct InterruptGuard::Saved {
  bool active = false;
};
#endif

namespace {

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "interrupt (SIGINT)";
    case SIGTERM:
      return "termination request (SIGTERM)";
#ifdef SIGHUP
    case SIGHUP:
      return "hangup (SIGHUP)";
#endif
    default:
      return "signal " + std::to_string(signal);
  }
}

std::string WindowText(std::chrono::milliseconds window) {
  if (window.count() % 1000 == 0) return std::to_string(window.count() / 1000) + " s";
  return std::to_string(window.count()) + " ms";
}

}  // namespace

InterruptGuard::InterruptGuard(FlowHost& host, std::string stopLeaves)
    : InterruptGuard(host, std::move(stopLeaves), [&host](const std::string& line) { host.PostLog(line, 0); }) {}

InterruptGuard::InterruptGuard(FlowHost& host, std::string stopLeaves, Say say, WaitNote waitNote,
                               std::chrono::milliseconds window)
    : host_(host),
      stopLeaves_(std::move(stopLeaves)),
      say_(std::move(say)),
      waitNote_(std::move(waitNote)),
      window_(window),
      saved_(std::make_unique<Saved>()) {
#ifndef _WIN32
  // Without the pipe the signals keep their old meaning rather than being lost.
  if (!OpenSignalPipe()) return;
  DrainSignalPipe();
  const sigset_t guarded = GuardedSet();
  ::pthread_sigmask(SIG_BLOCK, &guarded, &saved_->previousMask);
  struct sigaction action {};
  action.sa_handler = OnGuardedSignal;
  action.sa_mask = guarded;
  action.sa_flags = SA_RESTART;
  sigset_t watched;
  sigemptyset(&watched);
  for (std::size_t i = 0; i < kGuardedSignals.size(); ++i) {
    ::sigaction(kGuardedSignals[i], nullptr, &saved_->previous[i]);
    // A signal the program was started to ignore (nohup) stays ignored. Blocked, it would still be
    // queued, so the descriptor does not ask for it.
    if (saved_->previous[i].sa_handler == SIG_IGN) continue;
    ::sigaction(kGuardedSignals[i], &action, nullptr);
    sigaddset(&watched, kGuardedSignals[i]);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &saved_->previousPipe);
#ifdef __linux__
  saved_->signalFd = ::signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
#endif
  saved_->active = true;
  try {
    watcher_ = std::thread([this, guarded] {
      // Without a signal descriptor the watcher takes the signals through the handler instead.
      if (saved_->signalFd < 0) ::pthread_sigmask(SIG_UNBLOCK, &guarded, nullptr);
      Watch();
    });
  } catch (...) {
    saved_->Restore();
    throw;
  }
#endif
}

InterruptGuard::~InterruptGuard() {
#ifndef _WIN32
  if (!saved_->active) return;
  saved_->stopping = true;
  const unsigned char token = kStopWatching;
  if (::write(signalPipe[1], &token, 1) < 0) {
    // The watcher also looks at `stopping` between waits.
  }
  if (watcher_.joinable()) watcher_.join();
  saved_->Restore();
#endif
}

void InterruptGuard::Watch() {
#ifndef _WIN32
  while (!saved_->stopping) {
    std::array<pollfd, 2> fds{pollfd{signalPipe[0], POLLIN, 0}, pollfd{saved_->signalFd, POLLIN, 0}};
    if (::poll(fds.data(), saved_->signalFd >= 0 ? 2 : 1, 200) <= 0) continue;
#ifdef __linux__
    signalfd_siginfo info{};
    while (saved_->signalFd >= 0 && ::read(saved_->signalFd, &info, sizeof info) == sizeof info) {
      OnSignal(static_cast<int>(info.ssi_signo));
    }
#endif
    unsigned char bytes[16];
    const ssize_t n = ::read(signalPipe[0], bytes, sizeof bytes);
    for (ssize_t i = 0; i < n; ++i) {
      if (bytes[i] == kStopWatching) return;
      OnSignal(bytes[i]);
    }
  }
#endif
}

void InterruptGuard::OnSignal(int signal) {
  const std::string name = SignalName(signal);
  if (host_.stopRequested != 0) {
    say_("tavrel-cli: " + name + ": already stopping after the current command.");
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (haveFirst_ && now - firstAt_ <= window_) {
    host_.stopRequested = 1;
    const std::string note = waitNote_ ? waitNote_() : std::string();
    say_("tavrel-cli: " + name + " again: stopping after the current command" + (note.empty() ? "" : "; " + note) +
         ".");
    return;
  }
  haveFirst_ = true;
  firstAt_ = now;
  say_("tavrel-cli: " + name + " received; carrying on, because if it stopped now, " + stopLeaves_ +
       ". Press Ctrl-C (or send the signal) again within " + WindowText(window_) +
       " to stop after the current command.");
}

bool ReportStopped(int result, const std::string& state, std::ostream& err) {
  if (result != kFlowStopped) return false;
  err << "tavrel-cli: stopped on request; " << state << ".\n" << std::flush;
  return true;
}

}  // namespace tavrel::cli
