#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_home.h"

extern char** environ;

// The every-network search over a real interface list: two anonymous network namespaces joined
// by a veth pair, kxsim serving in one, tavrel-cli searching from the other. Nothing here can
// reach a real network: the namespaces have no interface but loopback and the pair, and no route
// but the pair's /24.
namespace tavrel {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

constexpr const char* kDeviceAddress = "10.231.77.1";
constexpr const char* kSearcherAddress = "10.231.77.2";
constexpr const char* kNetworkPrefix = "10.231.77.";
constexpr int kSearcherHost = 2;
constexpr const char* kDeviceMac = "02:4b:4e:53:00:01";
constexpr const char* kSearcherMac = "02:4b:4e:53:00:02";
// The search probes hosts 1..254 of each local network, three passes over them.
constexpr int kPasses = 3;
constexpr int kHosts = 254;

// Until the test closes the pipe on its standard input: the namespace lives as long as this does.
constexpr const char* kHold = "echo ready; read line";

std::string ReadFile(const std::filesystem::path& path) { return test::TempHome::ReadBytes(path); }

// Unprivileged PATHs often leave out the system folders where `ip` lives.
std::string FindProgram(const std::string& name) {
  std::string folders = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  folders += ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::istringstream list(folders);
  for (std::string folder; std::getline(list, folder, ':');) {
    const auto path = std::filesystem::path(folder.empty() ? "." : folder) / name;
    if (::access(path.c_str(), X_OK) == 0) return path.string();
  }
  return {};
}

// A child process that the kernel kills when the test process dies, however it dies, so that
// no namespace outlives the test. Its output goes to files of its own.
class BoundChild {
 public:
  BoundChild(std::vector<std::string> argv, const std::filesystem::path& folder, int input = -1) {
    static int counter = 0;
    const std::string stem = (folder / ("child" + std::to_string(counter++))).string();
    out_ = stem + ".out";
    err_ = stem + ".err";
    const int in = input >= 0 ? input : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<char*> args;
    for (std::string& word : argv) args.push_back(word.data());
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::execve(args[0], args.data(), environ);
      ::_exit(127);
    }
    if (input < 0) ::close(in);
    ::close(out);
    ::close(err);
  }
  ~BoundChild() { Stop(SIGKILL, 5s); }
  BoundChild(const BoundChild&) = delete;
  BoundChild& operator=(const BoundChild&) = delete;

  pid_t Pid() const { return pid_; }
  std::string Out() const { return ReadFile(out_); }
  std::string Err() const { return ReadFile(err_); }

  // The exit code once the child has ended (128 + signal when a signal ended it), or nullopt
  // when it still runs after `timeout`.
  std::optional<int> Wait(milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!exit_ && pid_ > 0) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else if (std::chrono::steady_clock::now() > end) {
        break;
      } else {
        std::this_thread::sleep_for(5ms);
      }
    }
    return exit_;
  }

  // Sends `signal` to a child still running and waits for it; SIGKILL after `timeout`.
  std::optional<int> Stop(int signal, milliseconds timeout) {
    if (pid_ <= 0 || exit_) return exit_;
    ::kill(pid_, signal);
    if (Wait(timeout) || signal == SIGKILL) return exit_;
    ::kill(pid_, SIGKILL);
    return Wait(timeout);
  }

  // True once `text` shows in the output (standard error when `inErr`); false when the child
  // ended without it or `timeout` passed.
  bool WaitFor(const std::string& text, bool inErr, milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if ((inErr ? Err() : Out()).find(text) != std::string::npos) return true;
      if (Wait(0ms) || std::chrono::steady_clock::now() > end) {
        return (inErr ? Err() : Out()).find(text) != std::string::npos;
      }
      std::this_thread::sleep_for(10ms);
    }
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_;
  std::string out_;
  std::string err_;
};

// An anonymous network namespace held by a shell that waits on a pipe only this test writes to.
class Namespace {
 public:
  Namespace(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    hold_ = ends[1];
    holder_ = std::make_unique<BoundChild>(argv, folder, ends[0]);
    ::close(ends[0]);
  }
  ~Namespace() {
    if (hold_ >= 0) ::close(hold_);
    if (holder_ && !holder_->Wait(3s)) holder_->Stop(SIGKILL, 3s);
  }
  Namespace(const Namespace&) = delete;
  Namespace& operator=(const Namespace&) = delete;

  // True once the holder runs inside its namespace; otherwise the reason is in Failure().
  bool Ready() { return holder_ && holder_->WaitFor("ready", false, 10s); }
  std::string Failure() const { return holder_ ? holder_->Err() : "no pipe for the namespace holder"; }

  pid_t Pid() const { return holder_->Pid(); }
  std::string Proc(const std::string& entry) const { return "/proc/" + std::to_string(Pid()) + "/" + entry; }

 private:
  int hold_ = -1;
  std::unique_ptr<BoundChild> holder_;
};

struct Outcome {
  std::optional<int> exit;
  std::string out;
  std::string err;
};

// Per interface of a namespace: packets received and sent, from /proc/<pid>/net/dev.
struct Counters {
  long long rx = 0;
  long long tx = 0;
};

std::map<std::string, Counters> InterfaceCounters(const std::string& path) {
  std::map<std::string, Counters> counters;
  std::istringstream lines(ReadFile(path));
  std::string line;
  for (int header = 0; header < 2 && std::getline(lines, line); ++header) {
  }
  while (std::getline(lines, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream fields(line.substr(colon + 1));
    std::vector<long long> values;
    for (long long value = 0; fields >> value;) values.push_back(value);
    std::string name = line.substr(0, colon);
    name.erase(0, name.find_first_not_of(' '));
    if (values.size() >= 10) counters[name] = Counters{values[1], values[9]};
  }
  return counters;
}

// "Ip.OutNoRoutes", "Udp.OutDatagrams", ... from /proc/<pid>/net/snmp.
std::map<std::string, long long> ProtocolCounters(const std::string& path) {
  std::map<std::string, long long> counters;
  std::istringstream lines(ReadFile(path));
  std::string names;
  std::string values;
  while (std::getline(lines, names) && std::getline(lines, values)) {
    std::istringstream nameFields(names);
    std::istringstream valueFields(values);
    std::string protocol;
    std::string ignored;
    nameFields >> protocol;
    valueFields >> ignored;
    std::string name;
    long long value = 0;
    while (nameFields >> name && valueFields >> value) {
      counters[protocol.substr(0, protocol.size() - 1) + "." + name] = value;
    }
  }
  return counters;
}

// Destination and mask of each route in /proc/<pid>/net/route, as dotted text "D/M".
std::vector<std::string> Routes(const std::string& path) {
  std::vector<std::string> routes;
  std::istringstream lines(ReadFile(path));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, flags, references, use, metric, mask;
    if (!(fields >> name >> destination >> gateway >> flags >> references >> use >> metric >> mask)) continue;
    const auto dotted = [](const std::string& hex) {
      // The kernel prints the address's bytes in memory order as one number: reversed on this
      // little-endian machine.
      const unsigned long value = std::stoul(hex, nullptr, 16);
      return std::to_string(value & 0xFF) + "." + std::to_string(value >> 8 & 0xFF) + "." +
             std::to_string(value >> 16 & 0xFF) + "." + std::to_string(value >> 24 & 0xFF);
    };
    routes.push_back(dotted(destination) + "/" + dotted(mask));
  }
  return routes;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class NetnsSearchTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // The search must find its networks on the interfaces, not in a list handed to it.
    ::unsetenv("TAVREL_LOCAL_ADDRESSES");
    folder_ = Home() / "netns";
    std::filesystem::create_directories(folder_);
    for (const char* name : {"unshare", "nsenter", "ip", "sh"}) {
      programs_[name] = FindProgram(name);
      if (programs_[name].empty()) GTEST_SKIP() << "no " << name << " on this machine";
    }
    std::string reasons;
    // Root makes plain namespaces; anyone else (and a root without the right) one user
    // namespace that owns both network namespaces, so that the pair can move between them.
    for (const bool inUserNamespace : {false, true}) {
      if (!inUserNamespace && ::geteuid() != 0) continue;
      userNamespace_ = inUserNamespace;
      std::string reason;
      if (MakeNamespaces(reason)) return;
      reasons += (inUserNamespace ? "in a user namespace: " : "as root: ") + reason + "\n";
      Release();
    }
    GTEST_SKIP() << "cannot make the network namespaces here:\n" << reasons;
  }

  void TearDown() override {
    Release();
    TempHome::TearDown();
  }

  // Runs a program inside `where` and waits for it.
  Outcome RunIn(const Namespace& where, std::vector<std::string> argv, milliseconds timeout = 20s) {
    BoundChild child(Enter(where, std::move(argv)), folder_);
    Outcome outcome;
    outcome.exit = child.Wait(timeout);
    if (!outcome.exit) outcome.exit = child.Stop(SIGKILL, 3s);
    outcome.out = child.Out();
    outcome.err = child.Err();
    return outcome;
  }

  // The user namespace maps the test's own user to root and forbids setgroups, so nsenter
  // keeps the credentials it has rather than setting new ones.
  std::vector<std::string> Enter(const Namespace& where, std::vector<std::string> argv) const {
    std::vector<std::string> words{programs_.at("nsenter")};
    if (userNamespace_) words.insert(words.end(), {"--preserve-credentials", "--user=" + device_->Proc("ns/user")});
    words.push_back("--net=" + where.Proc("ns/net"));
    words.push_back("--");
    words.insert(words.end(), argv.begin(), argv.end());
    return words;
  }

  // Runs `ip -batch` over `commands` inside `where`; empty when all went through.
  std::string IpBatch(const Namespace& where, const std::string& commands) {
    static int counter = 0;
    const auto file = folder_ / ("batch" + std::to_string(counter++));
    WriteBytes(file, commands);
    const Outcome run = RunIn(where, {programs_.at("ip"), "-batch", file.string()});
    return run.exit == 0 ? std::string() : "ip -batch failed: " + run.err + "\ncommands:\n" + commands;
  }

  std::string Ip(const Namespace& where, std::vector<std::string> args) {
    args.insert(args.begin(), programs_.at("ip"));
    const Outcome run = RunIn(where, args);
    return run.exit == 0 ? std::string() : "ip failed: " + run.err;
  }

  // IPv6 would send neighbour and router solicitations of its own, and forwarding would answer
  // probes for absent hosts: both would blur the packet counts.
  std::string QuietStack(const Namespace& where) {
    const std::string script =
        "for f in /proc/sys/net/ipv6/conf/all/disable_ipv6 /proc/sys/net/ipv6/conf/default/disable_ipv6; do "
        "[ ! -e $f ] || echo 1 > $f || exit 1; done; echo 0 > /proc/sys/net/ipv4/ip_forward";
    const Outcome run = RunIn(where, {programs_.at("sh"), "-c", script});
    return run.exit == 0 ? std::string() : "cannot quieten the stack: " + run.err;
  }

  bool MakeNamespaces(std::string& reason) {
    std::vector<std::string> unshare{programs_.at("unshare")};
    if (userNamespace_) unshare.insert(unshare.end(), {"--user", "--map-root-user"});
    unshare.insert(unshare.end(), {"--net", "--", programs_.at("sh"), "-c", kHold});
    device_ = std::make_unique<Namespace>(unshare, folder_);
    if (!device_->Ready()) {
      reason = "unshare: " + device_->Failure();
      return false;
    }
    std::vector<std::string> second{programs_.at("unshare"), "--net", "--", programs_.at("sh"), "-c", kHold};
    if (userNamespace_) {
      second.insert(second.begin(),
                    {programs_.at("nsenter"), "--preserve-credentials", "--user=" + device_->Proc("ns/user"), "--"});
    }
    searcher_ = std::make_unique<Namespace>(second, folder_);
    if (!searcher_->Ready()) {
      reason = "unshare: " + searcher_->Failure();
      return false;
    }
    reason = Ip(*device_, {"link", "add", "vethA", "address", kDeviceMac, "type", "veth", "peer", "name", "vethB",
                           "address", kSearcherMac});
    if (reason.empty()) reason = Ip(*device_, {"link", "set", "vethB", "netns", std::to_string(searcher_->Pid())});
    return reason.empty();
  }

  // Addresses, links up, and a fixed neighbour for every host of the /24, so that no ARP
  // exchange adds to the counts: each frame on the pair is then one datagram.
  std::string ConfigureNetwork() {
    for (const Namespace* where : {device_.get(), searcher_.get()}) {
      if (std::string reason = QuietStack(*where); !reason.empty()) return reason;
    }
    std::string device = "link set lo up\nlink set vethA up\n";
    device += std::string("addr add ") + kDeviceAddress + "/24 dev vethA\n";
    device += std::string("neigh add ") + kSearcherAddress + " lladdr " + kSearcherMac + " dev vethA nud permanent\n";
    std::string searcher = "link set lo up\nlink set vethB up\n";
    searcher += std::string("addr add ") + kSearcherAddress + "/24 dev vethB\n";
    for (int host = 1; host <= kHosts; ++host) {
      if (host == kSearcherHost) continue;
      searcher += std::string("neigh add ") + kNetworkPrefix + std::to_string(host) + " lladdr " + kDeviceMac +
                  " dev vethB nud permanent\n";
    }
    if (std::string reason = IpBatch(*device_, device); !reason.empty()) return reason;
    return IpBatch(*searcher_, searcher);
  }

  void Release() {
    searcher_.reset();
    device_.reset();
  }

  std::filesystem::path folder_;
  std::map<std::string, std::string> programs_;
  bool userNamespace_ = false;
  std::unique_ptr<Namespace> device_;    // where kxsim serves, vethA
  std::unique_ptr<Namespace> searcher_;  // where tavrel-cli searches, vethB
};

TEST_F(NetnsSearchTest, EveryNetworkSearchFindsTheDeviceThroughTheRealInterfaceList) {
  ASSERT_EQ(ConfigureNetwork(), "");

  BoundChild kxsim(
      Enter(*device_, {KXSIM_PATH, "--count", "1", "--first", kDeviceAddress, "--allow-namespace-address", "--log"}),
      folder_);
  ASSERT_TRUE(kxsim.WaitFor("serving 1 device(s) from 10.231.77.1", true, 10s)) << kxsim.Err();

  const std::string searcherNet = searcher_->Proc("net/");
  const auto searcherBefore = InterfaceCounters(searcherNet + "dev");
  const auto protocolBefore = ProtocolCounters(searcherNet + "snmp");
  const auto deviceBefore = InterfaceCounters(device_->Proc("net/dev"));
  const Outcome search = RunIn(*searcher_, {TAVREL_CLI_PATH, "search", "--all", "--json", "--wait", "500"});
  const auto searcherAfter = InterfaceCounters(searcherNet + "dev");
  const auto protocolAfter = ProtocolCounters(searcherNet + "snmp");
  const auto deviceAfter = InterfaceCounters(device_->Proc("net/dev"));

  ASSERT_EQ(search.exit, 0) << search.err;
  EXPECT_EQ(Occurrences(search.out, "\"CurrentIp\""), 1u) << search.out;
  EXPECT_NE(search.out.find("\"CurrentIp\":\"10.231.77.1\""), std::string::npos) << search.out;
  EXPECT_NE(search.out.find("\"DevName\":\"KX-SIM-0\""), std::string::npos) << search.out;

  // The searching namespace has no way out of the /24: loopback and its veth end, and routes
  // only to the pair's network.
  std::set<std::string> interfaces;
  for (const auto& [name, counters] : searcherAfter) interfaces.insert(name);
  EXPECT_EQ(interfaces, (std::set<std::string>{"lo", "vethB"}));
  EXPECT_EQ(Routes(searcherNet + "route"), std::vector<std::string>{"10.231.77.0/255.255.255.0"});

  // Every datagram the search sent had a route (none was aimed outside the /24), one per host
  // and pass; all but those to its own address crossed the pair and reached the other end.
  const auto delta = [](const auto& after, const auto& before, const std::string& key) {
    return after.count(key) != 0 && before.count(key) != 0 ? after.at(key) - before.at(key) : -1;
  };
  EXPECT_EQ(delta(protocolAfter, protocolBefore, "Ip.OutNoRoutes"), 0);
  EXPECT_EQ(delta(protocolAfter, protocolBefore, "Udp.OutDatagrams"), kPasses * kHosts);
  const long long overThePair = kPasses * (kHosts - 1);
  ASSERT_EQ(searcherAfter.count("vethB"), 1u);
  ASSERT_EQ(deviceAfter.count("vethA"), 1u);
  EXPECT_EQ(searcherAfter.at("vethB").tx - searcherBefore.at("vethB").tx, overThePair);
  EXPECT_EQ(deviceAfter.at("vethA").rx - deviceBefore.at("vethA").rx, overThePair);
  // The device's answers, one per pass, are all that came back.
  EXPECT_EQ(searcherAfter.at("vethB").rx - searcherBefore.at("vethB").rx, kPasses);

  EXPECT_EQ(kxsim.Stop(SIGTERM, 5s), 0) << kxsim.Err();
  std::vector<std::string> requests;
  std::istringstream log(kxsim.Err());
  for (std::string line; std::getline(log, line);) {
    if (line.rfind("kxsim:", 0) != 0) requests.push_back(line);
  }
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(kPasses)) << kxsim.Err();
  for (const std::string& request : requests) EXPECT_EQ(request.rfind("10.231.77.1 0x79 ff 79 ", 0), 0u) << request;
}

}  // namespace
}  // namespace tavrel
