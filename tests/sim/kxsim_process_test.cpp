#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "sim/udp_probe.h"

extern char** environ;

namespace kxsim::test {
namespace {

// The kxsim executable as a child process, with its stdout and stderr collected.
class KxsimProcess {
 public:
  explicit KxsimProcess(const std::vector<std::string>& args) {
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> all{KXSIM_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, KXSIM_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }

  ~KxsimProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }

  // Reads output until `text` shows in stderr or the process ends; true when it showed.
  bool WaitForErr(const std::string& text, milliseconds timeout = milliseconds(3000)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (err.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !Pump(left)) return err.find(text) != std::string::npos;
    }
    return true;
  }

  // Sends `signal` (0: none) and waits for the exit code; -1 when it did not end in time.
  int Finish(int signal = 0, milliseconds timeout = milliseconds(3000)) {
    if (signal != 0) ::kill(pid_, signal);
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (Pump(milliseconds(50)) || std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        while (Pump(milliseconds(0))) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }

  std::string out;
  std::string err;

 private:
  // Takes whatever output is waiting; false once both pipes are closed.
  bool Pump(milliseconds timeout) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return !(outClosed_ && errClosed_);
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(n));
      } else {
        (i == 0 ? outClosed_ : errClosed_) = true;
        fds[i].fd = -1;
      }
    }
    return !(outClosed_ && errClosed_);
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool outClosed_ = false;
  bool errClosed_ = false;
  bool exited_ = false;
};

std::string Dotted(std::uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string(a >> 16 & 0xFF) + "." + std::to_string(a >> 8 & 0xFF) + "." +
         std::to_string(a & 0xFF);
}

TEST(KxsimProcess, ServesGeneratedDevicesLogsAndStopsOnSigterm) {
  std::random_device seed;
  for (int attempt = 0; attempt < 20; ++attempt) {
    const std::uint32_t first = 127u << 24 | (1 + seed() % 254) << 16 | (seed() % 255) << 8 | 2;
    KxsimProcess kxsim({"--count", "3", "--first", Dotted(first), "--log"});
    if (!kxsim.WaitForErr("serving")) {
      ASSERT_EQ(kxsim.Finish(), 1) << kxsim.err;  // the block was taken: try another
      continue;
    }
    UdpProbe probe;
    for (std::uint32_t i = 0; i < 3; ++i) {
      const Bytes reply = probe.Ask(first + i, Frame(0x79, TextBytes("search")));
      ASSERT_EQ(reply.size(), 26u);
      EXPECT_EQ(std::string(reply.begin() + 10, reply.begin() + 18), "KX-SIM-" + std::to_string(i));
    }
    EXPECT_TRUE(kxsim.WaitForErr(Dotted(first + 2) + " 0x79 ff 79 07 73 65 61 72 63 68 00"));
    EXPECT_EQ(kxsim.Finish(SIGTERM), 0) << kxsim.err;
    EXPECT_NE(kxsim.err.find("stopped"), std::string::npos);
    return;
  }
  FAIL() << "no free loopback block";
}

TEST(KxsimProcess, RefusesDevicesOffTheLoopback) {
  const auto path = std::filesystem::temp_directory_path() / ("kxsim-bad-" + std::to_string(std::random_device{}()));
  {
    std::ofstream file(path);
    file << R"([{"address": "127.0.0.2"}, {"address": "192.168.1.20"}])";
  }
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } rows[] = {
      {{"--count", "2", "--first", "10.0.0.2"}, "10.0.0.2 is not a 127.x address"},
      {{"--devices", path.string()}, "192.168.1.20 is not a 127.x address"},
  };
  for (const auto& row : rows) {
    KxsimProcess kxsim(row.args);
    EXPECT_EQ(kxsim.Finish(), 2);
    EXPECT_NE(kxsim.err.find(row.reason), std::string::npos) << kxsim.err;
  }
  std::filesystem::remove(path);
}

TEST(KxsimProcess, HelpPrintsUsage) {
  KxsimProcess kxsim({"--help"});
  EXPECT_EQ(kxsim.Finish(), 0);
  EXPECT_NE(kxsim.out.find("Usage: kxsim --devices FILE"), std::string::npos) << kxsim.out;
}

}  // namespace
}  // namespace kxsim::test
