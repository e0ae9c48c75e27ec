/*
 * Wraps the Linux socket calls the simulator needs and judges whether the process sits in a
 * network namespace of its own. Callers use host order; conversion to network order happens here,
 * next to each call. The sockets never block, so a caller hands them to WaitReadable together with
 * a Waker's handle and then reads those marked readable. ReadNamespaceView collects the facts, and
 * WhyNotOwnNamespace decides from that view alone.
 */
#include "sim/sim_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kxsim::net {

namespace {

sockaddr_in MakeAddress(std::uint32_t address, std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(address);
  sa.sin_port = htons(port);
  return sa;
}

std::string LinkTarget(const char* path) {
  std::array<char, 256> target{};
  // readlink writes no terminator, so the text is taken by its length n. A failure gives an empty
  // string, which WhyNotOwnNamespace reads as unknown.
  const ssize_t n = ::readlink(path, target.data(), target.size() - 1);
  return n > 0 ? std::string(target.data(), static_cast<std::size_t>(n)) : std::string();
}

// The driver name tells a veth end apart; it is asked through a socket, which answers for this
// process's namespace, unlike /sys/class/net, which shows the namespace that mounted it.
bool IsVeth(int probe, const std::string& name) {
  ethtool_drvinfo info{};
  info.cmd = ETHTOOL_GDRVINFO;
  ifreq request{};
  // copy adds no terminator; the zeroed request supplies it because the last byte is never
  // written.
  name.copy(request.ifr_name, IFNAMSIZ - 1);
  request.ifr_data = reinterpret_cast<char*>(&info);
  return ::ioctl(probe, SIOCETHTOOL, &request) == 0 && std::strcmp(info.driver, "veth") == 0;
}

std::vector<NetInterface> Interfaces() {
  std::vector<NetInterface> interfaces;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return interfaces;
  // Only a handle for the driver query. Without it no interface counts as veth, so the verdict
  // leans towards refusal.
  const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    const std::string name = entry->ifa_name;
    // getifaddrs gives an entry per address, so an interface with both IPv4 and IPv6 appears more
    // than once.
    const bool known =
        std::any_of(interfaces.begin(), interfaces.end(), [&](const NetInterface& seen) { return seen.name == name; });
    if (known) continue;
    interfaces.push_back({name, (entry->ifa_flags & IFF_LOOPBACK) != 0, probe >= 0 && IsVeth(probe, name)});
  }
  if (probe >= 0) ::close(probe);
  ::freeifaddrs(list);
  return interfaces;
}

// The interface of a default route in /proc/net/route text, empty when there is none.
std::string DefaultRouteInterface(const std::string& routes) {
  std::istringstream lines(routes);
  std::string line;
  std::getline(lines, line);  // the column names
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, flags, references, use, metric, mask;
    if (fields >> name >> destination >> gateway >> flags >> references >> use >> metric >> mask &&
        destination == "00000000" && mask == "00000000") {
      return name;
    }
  }
  return {};
}

}  // namespace

SocketHandle OpenUdp(std::uint32_t address, std::uint16_t port, std::string& error) {
  SocketHandle s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return kNoSocket;
  }
  sockaddr_in sa = MakeAddress(address, port);
  if (::bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    // Built before close, which may overwrite errno.
    error = "bind " + AddressText(address) + ":" + std::to_string(port) + ": " + std::strerror(errno);
    ::close(s);
    return kNoSocket;
  }
  return s;
}

void CloseUdp(SocketHandle socket) {
  if (socket != kNoSocket) ::close(socket);
}

std::uint16_t BoundPort(SocketHandle socket) {
  sockaddr_in sa{};
  socklen_t length = sizeof sa;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&sa), &length) != 0) return 0;
  return ntohs(sa.sin_port);
}

bool SendTo(SocketHandle socket, std::uint32_t address, std::uint16_t port, std::span<const std::uint8_t> data) {
  sockaddr_in sa = MakeAddress(address, port);
  return ::sendto(socket, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) ==
         static_cast<ssize_t>(data.size());
}

bool ReceiveFrom(SocketHandle socket, std::vector<std::uint8_t>& buffer, std::uint32_t& address, std::uint16_t& port) {
  // Large enough for any UDP datagram, so a request is never cut.
  thread_local std::array<std::uint8_t, 65536> scratch;
  sockaddr_in sa{};
  socklen_t length = sizeof sa;
  // A result of 0 is an empty datagram, not an end of stream, so it counts as received and leaves
  // buffer empty.
  const ssize_t n = ::recvfrom(socket, scratch.data(), scratch.size(), 0, reinterpret_cast<sockaddr*>(&sa), &length);
  if (n < 0) {
    // Take a pending socket error so that it does not keep the socket readable.
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      int error = 0;
      socklen_t size = sizeof error;
      ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size);
    }
    buffer.clear();
    return false;
  }
  buffer.assign(scratch.begin(), scratch.begin() + n);
  address = ntohl(sa.sin_addr.s_addr);
  port = ntohs(sa.sin_port);
  return true;
}

void WaitReadable(const std::vector<SocketHandle>& sockets, std::chrono::milliseconds timeout,
                  std::vector<bool>& readable) {
  std::vector<pollfd> fds(sockets.size());
  for (std::size_t i = 0; i < sockets.size(); ++i) fds[i] = {sockets[i], POLLIN, 0};
  // poll takes a negative timeout as no limit, so a deadline already passed must become 0, which
  // returns at once.
  int ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, timeout.count()));
  int n = ::poll(fds.data(), fds.size(), ms);
  readable.assign(sockets.size(), false);
  // A timeout and a failed poll, for instance one cut short by a signal, both report nothing
  // readable.
  if (n <= 0) return;
  // poll reports POLLERR unasked. Counting it as readable lets ReceiveFrom take the error; left
  // alone it would end every later wait at once.
  for (std::size_t i = 0; i < fds.size(); ++i) readable[i] = (fds[i].revents & (POLLIN | POLLERR)) != 0;
}

Waker::Waker() {
  std::string error;
  // Port 0 lets the system pick a free port. If opening fails the handle stays kNoSocket, which
  // poll skips as negative, and Wake and Drain do nothing.
  socket_ = OpenUdp(0x7F000001, 0, error);
  if (socket_ != kNoSocket) port_ = BoundPort(socket_);
}

Waker::~Waker() { CloseUdp(socket_); }

void Waker::Wake() {
  const std::uint8_t byte = 0;
  // The byte waits in the socket's queue, so a wake sent before the wait begins still ends it.
  if (socket_ != kNoSocket) SendTo(socket_, 0x7F000001, port_, std::span(&byte, 1));
}

void Waker::Drain() {
  std::vector<std::uint8_t> buffer;
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  // Takes all queued wakes at once; one left behind would end the next wait early.
  while (socket_ != kNoSocket && ReceiveFrom(socket_, buffer, address, port)) {
  }
}

NamespaceView ReadNamespaceView() {
  NamespaceView view;
  view.ownNamespace = LinkTarget("/proc/self/ns/net");
  // The system may refuse this link to an unprivileged process; the verdict then rests on
  // interfaces and routes.
  view.firstNamespace = LinkTarget("/proc/1/ns/net");
  view.interfaces = Interfaces();
  std::ifstream routes("/proc/net/route");
  view.routes.assign(std::istreambuf_iterator<char>(routes), std::istreambuf_iterator<char>());
  return view;
}

std::string WhyNotOwnNamespace(const NamespaceView& view) {
  if (!view.ownNamespace.empty() && !view.firstNamespace.empty()) {
    return view.ownNamespace == view.firstNamespace
               ? "this is process 1's network namespace (" + view.ownNamespace + ")"
               : std::string();
  }
  // Without both lists nothing shows the way out is closed.
  if (view.interfaces.empty()) return "the network interfaces cannot be listed";
  if (view.routes.empty()) return "/proc/net/route cannot be read";
  for (const NetInterface& interface : view.interfaces) {
    if (!interface.loopback && !interface.veth) return "interface " + interface.name + " is neither loopback nor veth";
  }
  // A veth end may still lead out through its peer, so a default route is refused too.
  if (const std::string out = DefaultRouteInterface(view.routes); !out.empty()) {
    return "a default route leads out through " + out;
  }
  return {};
}

std::string AddressText(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
         std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}

bool ParseAddress(const std::string& text, std::uint32_t& address) {
  std::uint32_t value = 0;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (p == end || *p != '.') return false;
      ++p;
    }
    unsigned octet = 0;
    auto [next, ec] = std::from_chars(p, end, octet);
    // At most three digits, so 0001 fails while 001 reads as decimal 1; 256 fails on range.
    if (ec != std::errc() || next == p || next - p > 3 || octet > 255) return false;
    value = value << 8 | octet;
    p = next;
  }
  if (p != end) return false;
  // Written only once the whole text has matched, so a failed parse leaves address as it was.
  address = value;
  return true;
}

}  // namespace kxsim::net
