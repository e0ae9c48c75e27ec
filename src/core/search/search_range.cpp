#include "search/search_range.h"

namespace tavrel {
namespace {

constexpr std::uint32_t kNetworkMask = 0xFFFFFF00u;
constexpr std::uint32_t kFirstHost = 1;
constexpr std::uint32_t kLastHost = 254;

constexpr std::uint32_t HostPart(std::uint32_t address) { return address & 0xFFu; }

}  // namespace

std::string CheckSearchRange(std::uint32_t rangeStart, std::uint32_t rangeEnd) {
  if ((rangeStart & kNetworkMask) != (rangeEnd & kNetworkMask)) return "IDS_DIF_NET_PART";
  if (HostPart(rangeEnd) < HostPart(rangeStart)) return "IDS_SADD_BIG";
  if (HostPart(rangeStart) == 255 || HostPart(rangeEnd) == 255) return "IDS_ADDR_ERR";
  return {};
}

SearchRange DefaultSearchRange(const LocalAddressSource& source) {
  const auto addresses = source.Addresses();
  const std::uint32_t network = addresses.empty() ? 0 : addresses.front() & kNetworkMask;
  return {network | kFirstHost, network | kLastHost};
}

}  // namespace tavrel
