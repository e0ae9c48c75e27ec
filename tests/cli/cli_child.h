#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_home.h"

extern char** environ;

namespace tavrel::test {

// A program run as a child process that a test can signal while it runs. Standard input comes
// from `input`; standard output and error go to files of the run's own, or, with kClosedPipe, to
// a pipe nobody reads. The three signals the tests send have their default meaning in the child,
// whatever the test runner's shell made it ignore.
class ChildProcess {
 public:
  enum class Output { kFiles, kClosedPipe };

  ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& folder,
               Output output = Output::kFiles, const std::string& input = "/dev/null") {
    static std::atomic<int> counter{0};
    const std::string stem = (folder / ("child" + std::to_string(counter.fetch_add(1)))).string();
    out_ = stem + ".out";
    err_ = stem + ".err";
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    int pipe[2] = {-1, -1};
    if (output == Output::kClosedPipe && ::pipe(pipe) == 0) {
      posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
      posix_spawn_file_actions_adddup2(&actions, pipe[1], 2);
      posix_spawn_file_actions_addclose(&actions, pipe[0]);
      posix_spawn_file_actions_addclose(&actions, pipe[1]);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, signal);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The reading end goes with the parent's copy, so every write of the child finds no reader.
    if (pipe[0] >= 0) {
      ::close(pipe[0]);
      ::close(pipe[1]);
    }
  }
  ~ChildProcess() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  void Signal(int signal) const { ::kill(pid_, signal); }

  // The wait status once the child has ended, or nullopt when it is still running after `timeout`.
  std::optional<int> Wait(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!status_ && pid_ > 0) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        break;
      }
      if (std::chrono::steady_clock::now() > end) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
  }

  std::string Out() const { return TempHome::ReadBytes(out_); }
  std::string Err() const { return TempHome::ReadBytes(err_); }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string out_;
  std::string err_;
};

// The exit code of a wait status, or -1 when the program did not exit by itself.
inline int ExitCode(const std::optional<int>& status) {
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

}  // namespace tavrel::test
