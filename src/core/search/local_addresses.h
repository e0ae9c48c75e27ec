#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tavrel {

// Where the search learns this computer's IPv4 addresses (host order), replaceable so that
// tests and the demo can name loopback networks instead of the real ones.
class LocalAddressSource {
 public:
  using Provider = std::function<std::vector<std::uint32_t>()>;

  explicit LocalAddressSource(Provider provider) : provider_(std::move(provider)) {}

  std::vector<std::uint32_t> Addresses() const { return provider_ ? provider_() : std::vector<std::uint32_t>{}; }

 private:
  Provider provider_;
};

// Always the given addresses, in the given order.
LocalAddressSource FixedAddresses(std::vector<std::uint32_t> addresses);

// The computer's own addresses, asked afresh at each call. When the environment variable
// TAVREL_LOCAL_ADDRESSES is set, its comma-separated dotted addresses stand in for them (an
// empty value means none). Otherwise, on Linux, the addresses of the interfaces that are up,
// loopback left out, falling back to the host-name lookup when there are none; on Windows the
// host-name lookup.
LocalAddressSource SystemAddresses();

// The IPv4 addresses that this computer's host name resolves to, in the resolver's order.
std::vector<std::uint32_t> HostNameAddresses();

}  // namespace tavrel
