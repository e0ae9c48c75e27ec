#include "search/search_worker.h"

namespace tavrel {
namespace {

constexpr std::uint32_t kNetworkMask = 0xFFFFFF00u;
constexpr int kPasses = 3;
constexpr int kLastHost = 254;

void ProbeRange(const SearchParams& params, SearchSocket& socket, FlowHost& host) {
  const int first = static_cast<int>(params.rangeStart & 0xFFu);
  const int last = static_cast<int>(params.rangeEnd & 0xFFu);
  const std::uint32_t network = params.rangeEnd & kNetworkMask;
  host.PostProgressRange(first, last);
  for (int n = first; n <= last; ++n) {
    socket.SendProbe(network | static_cast<std::uint32_t>(n));
    host.PostProgress(n);
  }
}

// Three passes give a device whose probe or reply was lost two more chances, as nothing
// else asks it again.
void ProbeEveryNetwork(SearchSocket& socket, const LocalAddressSource& localAddresses, FlowHost& host) {
  const auto addresses = localAddresses.Addresses();
  for (int pass = 0; pass < kPasses; ++pass) {
    for (const std::uint32_t address : addresses) {
      const std::uint32_t network = address & kNetworkMask;
      host.PostProgressRange(0, kLastHost);
      host.PostProgress(0);
      for (int n = 1; n <= kLastHost; ++n) {
        socket.SendProbe(network | static_cast<std::uint32_t>(n));
        host.PostProgress(n);
      }
    }
  }
}

}  // namespace

void RunSearchWorker(const SearchParams& params, SearchSocket& socket, const LocalAddressSource& localAddresses,
                     FlowHost& host) {
  host.ready = 0;
  if (params.broadcastAll != 0) {
    ProbeEveryNetwork(socket, localAddresses, host);
  } else {
    ProbeRange(params, socket, host);
  }
  host.ready = 1;
  host.PostSearchEnded();
}

}  // namespace tavrel
