#include "search/local_addresses.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/ipv4_text.h"
#include "protocol/socket_layer.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tavrel {
namespace {

constexpr const char* kOverrideVariable = "TAVREL_LOCAL_ADDRESSES";
constexpr std::size_t kHostNameChars = 254;

void AddOnce(std::vector<std::uint32_t>& addresses, std::uint32_t address) {
  if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
}

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Entries that are not addresses are skipped, so one typing error does not hide the others.
std::vector<std::uint32_t> ParseAddressList(std::string_view text) {
  std::vector<std::uint32_t> addresses;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view entry = Trim(text.substr(0, comma));
    const std::uint32_t address = TextToIp(entry);
    if (!entry.empty() && address != kNoneAddress) addresses.push_back(address);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return addresses;
}

#ifndef _WIN32
std::vector<std::uint32_t> InterfaceAddresses() {
  std::vector<std::uint32_t> addresses;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const auto* inet = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    AddOnce(addresses, ntohl(inet->sin_addr.s_addr));
  }
  ::freeifaddrs(list);
  return addresses;
}
#endif

std::vector<std::uint32_t> DefaultAddresses() {
#ifdef _WIN32
  return HostNameAddresses();
#else
  std::vector<std::uint32_t> addresses = InterfaceAddresses();
  return addresses.empty() ? HostNameAddresses() : addresses;
#endif
}

}  // namespace

LocalAddressSource FixedAddresses(std::vector<std::uint32_t> addresses) {
  return LocalAddressSource([addresses = std::move(addresses)] { return addresses; });
}

LocalAddressSource SystemAddresses() {
  return LocalAddressSource([] {
    if (const char* list = std::getenv(kOverrideVariable)) return ParseAddressList(list);
    return DefaultAddresses();
  });
}

std::vector<std::uint32_t> HostNameAddresses() {
  std::vector<std::uint32_t> addresses;
  if (!net::StartSockets()) return addresses;
  char name[kHostNameChars + 1] = {};
  if (::gethostname(name, static_cast<int>(kHostNameChars)) != 0 || name[0] == '\0') return addresses;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &found) != 0) return addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) continue;
    const auto* inet = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
    AddOnce(addresses, ntohl(inet->sin_addr.s_addr));
  }
  ::freeaddrinfo(found);
  return addresses;
}

}  // namespace tavrel
