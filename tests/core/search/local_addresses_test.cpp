#include "search/local_addresses.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/ipv4_text.h"

namespace tavrel {
namespace {

std::vector<std::string> Texts(std::vector<std::uint32_t> addresses) {
  std::vector<std::string> texts;
  for (const std::uint32_t address : addresses) texts.push_back(IpToText(address));
  return texts;
}

// Saves TAVREL_LOCAL_ADDRESSES and puts it back, so no test leaks its list into another.
class LocalAddressesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* value = std::getenv(kVariable)) saved_ = value;
  }
  void TearDown() override {
    if (saved_) {
      ::setenv(kVariable, saved_->c_str(), 1);
    } else {
      ::unsetenv(kVariable);
    }
  }

  static constexpr const char* kVariable = "TAVREL_LOCAL_ADDRESSES";

 private:
  std::optional<std::string> saved_;
};

TEST_F(LocalAddressesTest, FixedAddressesKeepTheirOrder) {
  const LocalAddressSource source = FixedAddresses({TextToIp("127.9.0.1"), TextToIp("127.3.0.1")});
  EXPECT_EQ(Texts(source.Addresses()), (std::vector<std::string>{"127.9.0.1", "127.3.0.1"}));
}

TEST_F(LocalAddressesTest, EnvironmentListReplacesTheComputersAddresses) {
  const LocalAddressSource source = SystemAddresses();
  ::setenv(kVariable, " 127.0.0.1, 127.9.9.1,,not-an-address,127.1.2.3 ", 1);
  EXPECT_EQ(Texts(source.Addresses()), (std::vector<std::string>{"127.0.0.1", "127.9.9.1", "127.1.2.3"}));
  ::setenv(kVariable, "127.4.4.4", 1);
  EXPECT_EQ(Texts(source.Addresses()), (std::vector<std::string>{"127.4.4.4"})) << "read at each call";
  ::setenv(kVariable, "", 1);
  EXPECT_TRUE(source.Addresses().empty()) << "set but empty means no local address";
}

// The default source reads the interfaces, so it is tried in namespaces of the test's own,
// where the interfaces are what the test makes them and nothing of the machine's is seen.
bool NamespacesWork() {
  return std::system("unshare -rnu sh -c 'ip link add v0 type veth peer name v1' >/dev/null 2>&1") == 0;
}

bool WriteFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

// Runs in the death-test child: enters fresh user, network and host-name namespaces (as root
// inside them, so that `ip` keeps its rights), shapes them with `commands` and exits 0 when the
// default source lists `expected` in any order.
[[noreturn]] void ListInNamespace(const std::string& commands, const char* hostName,
                                  std::vector<std::string> expected) {
  const auto uid = ::getuid();
  const auto gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWUTS) != 0) std::_Exit(3);
  WriteFile("/proc/self/setgroups", "deny");
  if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
    std::_Exit(4);
  }
  if (::sethostname(hostName, std::char_traits<char>::length(hostName)) != 0) std::_Exit(5);
  if (std::system(("set -e; " + commands + " >/dev/null 2>&1").c_str()) != 0) std::_Exit(6);
  ::unsetenv("TAVREL_LOCAL_ADDRESSES");
  std::vector<std::string> listed = Texts(SystemAddresses().Addresses());
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  for (const std::string& text : listed) std::fprintf(stderr, "listed %s\n", text.c_str());
  std::_Exit(listed == expected ? 0 : 1);
}

struct NamespaceCase {
  const char* name;
  const char* commands;
  const char* hostName;
  std::vector<std::string> expected;
};

TEST_F(LocalAddressesTest, DefaultSourceListsInterfacesThatAreUpWithoutLoopback) {
  if (!NamespacesWork()) GTEST_SKIP() << "user and network namespaces with veth links are not available here";
  const std::string pair =
      "ip link add v0 type veth peer name v1; ip addr add 10.200.0.7/24 dev v0; ip addr add 10.201.0.9/24 dev v1; "
      "ip addr add 127.0.0.5/8 dev lo; ip link set lo up; ";
  const NamespaceCase cases[] = {
      {"one interface up, one down", "ip link set v0 up", "tavrel-test", {"10.200.0.7"}},
      {"both up", "ip link set v0 up; ip link set v1 up", "tavrel-test", {"10.200.0.7", "10.201.0.9"}},
      {"only loopback up: the host name is looked up", "true", "localhost", {"127.0.0.1"}},
  };
  for (const NamespaceCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(ListInNamespace(pair + row.commands, row.hostName, row.expected), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace tavrel
